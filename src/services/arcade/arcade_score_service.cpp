/*
 * Keeps finished arcade games and games in play in the local database, and sends the finished ones
 * to the server. A result is stamped with its owner, stored, and then sent by a run that the whole
 * process shares; once the server has taken it, it is marked as synced, and a failed one stays
 * queued for a later run. Sending and reading go by owner, so one user's records are neither sent
 * nor shown under another's session once the owners are known. The server's copy of the game state
 * is handled separately, and its failures come back as values instead of exceptions.
 */
#include "services/arcade/arcade_score_service.h"
#include "services/auth/account_lifecycle.h"

#include <QDebug>
#include <exception>
#include <functional>

#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/database_service.h"
#include "utils/error_utils.h"

namespace {

// One for the process, not one per service: the background task builds its own service, and two
// separate runs could post the same queued result twice.
SingleFlight<ArcadeSyncResult>& arcadeSendFlight() {
  static SingleFlight<ArcadeSyncResult> flight;
  return flight;
}

}  // namespace

ArcadeScoreService::ArcadeScoreService(ApiService* api, DatabaseService* database)
    : _api(api), _database(database), _readOwners(storedDataOwnersReader(api)) {
  // Through the process's store, so the clear outlives any one service (the background task
  // builds its own).
  account_lifecycle::joinStore(
      QString::fromLatin1(DatabaseService::kArcadeResultsBox),
      [](const std::optional<DataOwner>& owner) { DatabaseService::clearArcadeBoxes(owner); },
      [](const std::optional<DataOwner>& owner) {
        // The saved games go with the clear, and are lost with it: they are counted too.
        return DatabaseService::countUnsyncedArcadeResults(owner) +
               DatabaseService::countArcadeSavedGames(owner);
      },
      [](const std::optional<DataOwner>& owner) {
        // Results alone, without the saved games that the count above adds: 3 unsent results and 2
        // saved games give 5 there and 3 here.
        return DatabaseService::countUnsyncedArcadeResults(owner);
      },
      AccountItemKind::savedGame);
}

// Also true while another service of this process is sending.
bool ArcadeScoreService::isSyncing() const { return arcadeSendFlight().isRunning(); }

// Fills in the owner in place, so it has to finish before the record is written. A record that
// already has a user id keeps it, whoever is signed in now; with nobody signed in the record stays
// without an owner.
template <class R>
QCoro::Task<void> ArcadeScoreService::_stamp(std::shared_ptr<R> record) {
  if (record->ownerUserId) co_return;
  const std::optional<DataOwner> owner = co_await _storingOwner();
  if (!owner) co_return;
  record->ownerOrigin = owner->origin;
  record->ownerUserId = owner->userId;
}

QCoro::Task<std::optional<DataOwner>> ArcadeScoreService::_storingOwner() const {
  // Known in memory from the sign-in: the write follows at once, even when the event loop has
  // already stopped (a close saves the game in play on its way out).
  if (_owners) co_return _owners().signedIn;
  // Copied into the coroutine's frame, so nothing after the wait reads a member of the service.
  const DataOwnersReader readOwners = _readOwners;
  const DataOwners owners = co_await readOwners();
  co_return owners.signedIn;
}

// Without an in-memory owners reader there is nothing to compare with, and every record counts as
// shown.
template <class R>
bool ArcadeScoreService::_shown(const R& record) const {
  return !_owners || _owners().owns(record.ownerOrigin, record.ownerUserId);
}

// Empty both when nobody is signed in and when no in-memory reader is set; the caller cannot tell
// these apart.
std::optional<DataOwner> ArcadeScoreService::_signedIn() const {
  return _owners ? _owners().signedIn : std::nullopt;
}

// Uses the same ownership test as _sendQueue, so the number matches what a run would try to send:
// of 5 unsent results, 2 of them another user's, it reports 3. Without the in-memory reader all 5
// are counted.
int ArcadeScoreService::pendingCount() const {
  if (!_owners) return _database->countUnsyncedArcadeResults();
  const DataOwners owners = _owners();
  int count = 0;
  for (const auto& result : _database->getUnsyncedArcadeResults()) {
    if (owners.owns(result->ownerOrigin, result->ownerUserId)) ++count;
  }
  return count;
}

// Shared by the process like the send flight, so one connection hears of runs started by any
// service.
ArcadeQueueSignal& ArcadeScoreService::queueSignal() {
  static ArcadeQueueSignal signal;
  return signal;
}

// The result is stored before anything is sent, so a failed send leaves it in the queue. Send
// failures come back in the run's `errors`; a failure to store is thrown and no send is started.
QCoro::Task<ArcadeSyncResult> ArcadeScoreService::saveResult(
    std::shared_ptr<ArcadeGameResult> result) {
  co_await storeResult(std::move(result));
  // A run already under way took its snapshot before this result was stored: wait for it, then
  // send again (or join whatever run started meanwhile, which took the result along).
  if (arcadeSendFlight().isRunning()) co_await syncPending();
  co_return co_await syncPending();
}

QCoro::Task<void> ArcadeScoreService::storeResult(std::shared_ptr<ArcadeGameResult> result) {
  co_await _stamp(result);
  co_await _database->saveArcadeResult(std::move(result));
}

QCoro::Task<ArcadeSyncResult> ArcadeScoreService::syncPending() {
  // Kept in a named local, so the function object lives in this frame until the awaited run has
  // ended.
  std::function<QCoro::Task<ArcadeSyncResult>()> start = [this] { return _sendQueue(); };
  co_return co_await arcadeSendFlight().run(start);
}

// Sends the queue one result after another. The members are copied to locals before the first wait
// and not read again after it.
QCoro::Task<ArcadeSyncResult> ArcadeScoreService::_sendQueue() {
  const quint64 session = AuthService::sessionGeneration();
  ApiService* api = _api;
  DatabaseService* database = _database;
  const DataOwnersReader readOwners = _readOwners;
  const DataOwners owners = co_await readOwners();
  ArcadeSyncResult run;
  // The session number was taken before the owners were read. If it has changed, they may belong
  // to another session, so the run ends empty and without the signal.
  if (AuthService::sessionGeneration() != session) co_return run;
  // A snapshot of its own: marking results as synced does not disturb the loop, and a result
  // stored from now on waits for the next run.
  ArcadeRecords<ArcadeGameResult> queue;
  for (const auto& result : database->getUnsyncedArcadeResults()) {
    // Another user's result, or one of another server, waits for its own owner.
    if (owners.owns(result->ownerOrigin, result->ownerUserId)) queue << result;
  }
  // The session is checked again before each post, because a sign-out or a new sign-in can happen
  // during the waits. Leaving the loop this way still logs and signals what was sent so far.
  for (const auto& result : queue) {
    // Another user's session: nothing of this one goes out under it.
    if (AuthService::sessionGeneration() != session) break;
    // Caught per result, so one refused result does not hold up those behind it. Marking comes
    // after the post has succeeded; the other way round, a failed post would drop the result from
    // the queue.
    std::exception_ptr failure;
    try {
      co_await api->postArcadeResult(*result);
      co_await database->markArcadeResultSynced(result);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      ++run.synced;
      continue;
    }
    const QString text = describeError(failure);
    run.errors << text;
    qInfo().noquote() << QStringLiteral(
                             "[ArcadeSync] Chyba při odesílání výsledku %1/%2 skóre=%3: %4")
                             .arg(result->game, result->variant)
                             .arg(result->score)
                             .arg(text);
  }
  if (run.synced > 0 || !run.errors.isEmpty()) {
    qInfo().noquote() << QStringLiteral("[ArcadeSync] Synced=%1, failed=%2")
                             .arg(run.synced)
                             .arg(run.errors.size());
  }
  // Also sent when the queue was empty, with zero synced and no errors.
  emit queueSignal().sent(run);
  co_return run;
}

ArcadeRecords<ArcadeGameResult> ArcadeScoreService::getHistory(const QString& game,
                                                               const QString& variant) const {
  ArcadeRecords<ArcadeGameResult> shown;
  for (const auto& result : _database->getArcadeResults(game, variant)) {
    if (_shown(*result)) shown << result;
  }
  return shown;
}

// The highest score among the results shown to this user, or null when there are none. On a tie
// the later one in history order wins, because of >=: with 50, 80, 80 the third is returned.
std::shared_ptr<ArcadeGameResult> ArcadeScoreService::getBest(const QString& game,
                                                              const QString& variant) const {
  std::shared_ptr<ArcadeGameResult> best;
  for (const auto& result : getHistory(game, variant)) {
    if (!best || result->score >= best->score) best = result;
  }
  return best;
}

// Unlike the game state calls below, this lets failures through to the caller.
QCoro::Task<QList<ArcadeLeaderboardEntry>> ArcadeScoreService::fetchLeaderboard(QString game,
                                                                                QString variant) {
  co_return co_await _api->fetchArcadeLeaderboard(std::move(game), std::move(variant));
}

QCoro::Task<void> ArcadeScoreService::saveGameState(std::shared_ptr<ArcadeSavedGame> saved) {
  co_await _stamp(saved);
  co_await _database->saveArcadeState(std::move(saved));
}

// The signed-in owner selects which copy is looked up, and _shown then checks the copy found. Null
// means either that there is no saved game or that it belongs to someone else.
std::shared_ptr<ArcadeSavedGame> ArcadeScoreService::getSavedGame(const QString& game,
                                                                  const QString& variant) const {
  std::shared_ptr<ArcadeSavedGame> saved = _database->getArcadeState(game, variant, _signedIn());
  return saved && _shown(*saved) ? saved : nullptr;
}

QCoro::Task<void> ArcadeScoreService::clearSavedGame(QString game, QString variant) {
  // The owner a save would stamp: with nobody signed in that is no one, whose copy alone goes;
  // every named owner's game stays theirs.
  const std::optional<DataOwner> owner = co_await _storingOwner();
  co_await _database->clearArcadeState(std::move(game), std::move(variant), owner);
}

// Empty both when the server has no state and when the request failed; readServerGameState tells
// the two apart.
QCoro::Task<std::optional<QString>> ArcadeScoreService::pullServerGameState() {
  try {
    co_return co_await _api->fetchArcadeGameState();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

// Does not throw for a failed request: `absent` means the server answered without a state,
// `failed` that its answer is unknown. A caller must not take `failed` as proof that the server
// holds nothing. stateJson is filled in just for `found`.
QCoro::Task<ArcadeServerGameState> ArcadeScoreService::readServerGameState() {
  ArcadeServerGameState state;
  try {
    const std::optional<QString> text = co_await _api->fetchArcadeGameState();
    state.status =
        text ? ArcadeServerGameState::Status::found : ArcadeServerGameState::Status::absent;
    if (text) state.stateJson = *text;
  } catch (const std::exception&) {
    state.status = ArcadeServerGameState::Status::failed;
  }
  co_return state;
}

// False when the post threw a std::exception; the reason is dropped, so the caller learns no more
// than that it failed.
QCoro::Task<bool> ArcadeScoreService::pushServerGameState(QString stateJson) {
  try {
    co_await _api->postArcadeGameState(std::move(stateJson));
  } catch (const std::exception&) {
    co_return false;
  }
  co_return true;
}

// Does the same clear as the one joined to the account store in the constructor, saved games and
// unsent results included.
void ArcadeScoreService::clearUserData(const std::optional<DataOwner>& owner) {
  DatabaseService::clearArcadeBoxes(owner);
}
