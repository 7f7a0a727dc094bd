#include "services/stopwatch/stopwatch_service.h"

#include <QDebug>
#include <exception>

#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/database_service.h"
#include "services/sync/single_flight.h"
#include "utils/error_utils.h"
#include "utils/user_person_id.h"

namespace {

SingleFlight<StopwatchSyncResult>& stopwatchSendFlight() {
  static SingleFlight<StopwatchSyncResult> flight;
  return flight;
}

QCoro::Task<std::optional<qint64>> storedPersonId() {
  AuthService auth;
  const std::optional<QString> userId = co_await auth.getUserId();
  co_return parseUserPersonId(userId);
}

void stopwatchLog(const QString& line) {
  qInfo().noquote() << QStringLiteral("[StopwatchSync] ") + line;
}

}  // namespace

StopwatchService::StopwatchService(ApiService* api, DatabaseService* database)
    : _api(api), _database(database), _signedInPerson(&storedPersonId) {
  // Through the process's store, so the clear outlives any one service (the background task
  // builds its own). Sent results stay: they are the disciplines' history.
  registerPendingQueueClear(
      QString::fromLatin1(DatabaseService::kStopwatchResultsBox),
      [] { DatabaseService::clearUnsyncedStopwatchResults(); },
      [] { return DatabaseService::countUnsyncedStopwatchResults(); });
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
  int count = 0;
  for (const auto& result : _database->getUnsyncedStopwatchResults()) {
    if (result->measuredBy == person) ++count;
  }
  return count;
}

QCoro::Task<StopwatchSyncResult> StopwatchService::saveResult(
    std::shared_ptr<StopwatchResult> result) {
  co_await _database->saveStopwatchResult(std::move(result));
  // A pass already under way read its results before this one was stored: wait for it, then send
  // again (or join whatever pass started meanwhile, which took the result along).
  if (stopwatchSendFlight().isRunning()) co_await syncPending();
  co_return co_await syncPending();
}

QCoro::Task<StopwatchSyncResult> StopwatchService::syncPending() {
  std::function<QCoro::Task<StopwatchSyncResult>()> start = [this] { return _pass(); };
  co_return co_await stopwatchSendFlight().run(start);
}

QCoro::Task<StopwatchSyncResult> StopwatchService::_pass() {
  const quint64 session = AuthService::sessionGeneration();
  ApiService* api = _api;
  DatabaseService* database = _database;
  const SignedInPerson signedIn = _signedInPerson;
  const std::optional<qint64> person = co_await signedIn();
  if (AuthService::sessionGeneration() != session) co_return StopwatchSyncResult::empty();
  StopwatchRecords<StopwatchResult> queue;
  for (const auto& result : database->getUnsyncedStopwatchResults()) {
    if (result->measuredBy == person) queue << result;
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
    std::exception_ptr failure;
    try {
      co_await api->postStopwatchResult(*result);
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
  stopwatchLog(QStringLiteral("Hotovo — synced=%1, failed=%2").arg(sent).arg(pass.errors.size()));
  co_return pass;
}
