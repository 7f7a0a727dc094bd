/*
 * Keeps measured times in the local database and sends the unsent ones to the server. A new result
 * is stored first, then a pass picks up everything unsent that belongs to the signed-in person and
 * the matching server. Passes go through one flight shared by the whole process. A result that
 * fails to send stays unsent and is picked up by a later pass. The session generation, noted when
 * a pass starts, stops it once the account changes.
 */
#include "services/stopwatch/stopwatch_service.h"
#include "services/auth/account_lifecycle.h"

#include <QDebug>
#include <exception>

#include "config/server_origin.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/database_service.h"
#include "services/sync/single_flight.h"
#include "utils/error_utils.h"
#include "utils/user_person_id.h"

namespace {

// One flight for the process, not one per service, so that two services do not send the same
// stored results side by side.
SingleFlight<StopwatchSyncResult>& stopwatchSendFlight() {
  static SingleFlight<StopwatchSyncResult> flight;
  return flight;
}

void stopwatchLog(const QString& line) {
  qInfo().noquote() << QStringLiteral("[StopwatchSync] ") + line;
}

}  // namespace

StopwatchService::StopwatchService(ApiService* api, DatabaseService* database)
    : _api(api), _database(database), _readOwners(storedDataOwnersReader(api)) {
  // Through the process's store, so the clear outlives any one service (the background task
  // builds its own). Sent results stay: they are the disciplines' history.
  account_lifecycle::joinStore(
      QString::fromLatin1(DatabaseService::kStopwatchResultsBox),
      [](const std::optional<DataOwner>& owner) {
        // The lambda captures nothing and calls a static method, so it does not depend on this
        // service or its database pointer still existing.
        DatabaseService::clearUnsyncedStopwatchResults(owner);
      },
      [](const std::optional<DataOwner>& owner) {
        return DatabaseService::countUnsyncedStopwatchResults(owner);
      });
}

StopwatchRecords<StopwatchEvent> StopwatchService::getEvents() const {
  return _database->getStopwatchEvents();
}

QCoro::Task<void> StopwatchService::createEvent(std::shared_ptr<StopwatchEvent> event) {
  co_await _database->saveStopwatchEvent(std::move(event));
}

QCoro::Task<void> StopwatchService::deleteEvent(QString eventId) {
  co_await _database->deleteStopwatchEvent(std::move(eventId));
}

StopwatchRecords<StopwatchResult> StopwatchService::getResultsForEvent(
    const QString& eventId) const {
  return _database->getStopwatchResults(eventId);
}

bool StopwatchService::isSyncing() const { return stopwatchSendFlight().isRunning(); }

int StopwatchService::pendingCount(std::optional<qint64> person) const {
  const std::optional<DataOwners> owners =
      _owners ? std::optional<DataOwners>(_owners()) : std::nullopt;
  int count = 0;
  for (const auto& result : _database->getUnsyncedStopwatchResults()) {
    // An exact match: without a person this counts the results that have no measurer, not those of
    // everybody.
    if (result->measuredBy != person) continue;
    // The server is compared only when `_owners` is set; otherwise the measurer alone decides.
    if (owners && !owners->ownsOrigin(result->ownerOrigin)) continue;
    ++count;
  }
  return count;
}

QCoro::Task<void> StopwatchService::storeResult(std::shared_ptr<StopwatchResult> result) {
  // Notes the server at the time of storing, so a later change of server does not turn the result
  // into the new server's. An origin already set is kept.
  if (!result->ownerOrigin) result->ownerOrigin = serverOriginKey(_api->baseUrl());
  co_await _database->saveStopwatchResult(std::move(result));
}

QCoro::Task<StopwatchSyncResult> StopwatchService::saveResult(
    std::shared_ptr<StopwatchResult> result) {
  // Storing comes before sending, so a time measured without a connection is already in the
  // database when the request fails.
  co_await storeResult(std::move(result));
  co_return co_await sendStored();
}

QCoro::Task<StopwatchSyncResult> StopwatchService::sendStored() {
  // A pass already under way read its results before the new one was stored: wait for it, then
  // send again (or join whatever pass started meanwhile, which took the result along).
  if (stopwatchSendFlight().isRunning()) co_await syncPending();
  co_return co_await syncPending();
}

QCoro::Task<StopwatchSyncResult> StopwatchService::syncPending() {
  // The work is handed over as a function, so the flight decides whether to start a pass or let
  // this caller join the running one.
  std::function<QCoro::Task<StopwatchSyncResult>()> start = [this] { return _pass(); };
  co_return co_await stopwatchSendFlight().run(start);
}

QCoro::Task<StopwatchSyncResult> StopwatchService::_pass() {
  const quint64 session = AuthService::sessionGeneration();
  // The members are copied before the first await, and the rest of the pass uses only these
  // locals, never the service's fields. Code added below should do the same.
  ApiService* api = _api;
  DatabaseService* database = _database;
  const DataOwnersReader readOwners = _readOwners;
  const DataOwners owners = co_await readOwners();
  // Reading the owners can suspend, and the account may change meanwhile; the owners just read
  // might then not belong to the session this pass began in.
  if (AuthService::sessionGeneration() != session) co_return StopwatchSyncResult::empty();
  if (!owners.signedIn) co_return StopwatchSyncResult::empty();
  const std::optional<qint64> person = parseUserPersonId(owners.signedIn->userId);
  StopwatchRecords<StopwatchResult> queue;
  for (const auto& result : database->getUnsyncedStopwatchResults()) {
    // Another server's leader may have the same id: the server must match too.
    if (result->measuredBy == person && owners.ownsOrigin(result->ownerOrigin)) queue << result;
  }
  if (queue.isEmpty()) co_return StopwatchSyncResult::empty();
  stopwatchLog(QStringLiteral("Odesílám %1 čekajících výsledků…").arg(queue.size()));
  StopwatchSyncResult pass;
  int sent = 0;
  for (const auto& result : queue) {
    // Another account's session: nothing of this one goes out under it.
    if (AuthService::sessionGeneration() != session) break;
    stopwatchLog(QStringLiteral("→ eventId=%1 camper=\"%2\" čas=%3ms")
                     .arg(result->eventId, result->camperName)
                     .arg(result->elapsedMilliseconds));
    // Kept per result, so one that fails does not hold back those queued behind it.
    std::exception_ptr failure;
    try {
      co_await api->postStopwatchResult(*result);
      // Marked only after the post has returned. In the other order, a result whose post failed
      // would already have left the unsent list and would not be tried again.
      co_await database->markStopwatchResultSynced(result);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      ++sent;
      stopwatchLog(QStringLiteral("✓ OK"));
      continue;
    }
    const QString text = describeError(failure);
    pass.errors << text;
    stopwatchLog(QStringLiteral("✗ Chyba: ") + text);
  }
  // After an early stop the two numbers do not add up to the queue: with 5 queued and the session
  // changed after 2 were sent, this logs synced=2, failed=0, and the other 3 stay unsent.
  stopwatchLog(QStringLiteral("Hotovo — synced=%1, failed=%2").arg(sent).arg(pass.errors.size()));
  co_return pass;
}
