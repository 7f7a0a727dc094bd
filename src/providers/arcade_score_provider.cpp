/*
 * Keeps the arcade state that pages show and notifies listeners as it changes, while
 * ArcadeScoreService does the storing and sending. Saves and queue sends share _runSync; history
 * and leaderboard reads fill maps by key, and a current key picks the list the getters return.
 * This object can be destroyed while a call waits, so _runSync and fetchLeaderboard check for that
 * before touching members again.
 */
#include "providers/arcade_score_provider.h"

#include <QPointer>
#include <exception>

#include "services/arcade/arcade_score_service.h"
#include "utils/error_utils.h"

ArcadeScoreProvider::ArcadeScoreProvider(ArcadeScoreService* service, QObject* parent)
    : ChangeNotifier(parent), _service(service) {
  // A send of the queue by anyone tells what the queue's state now is (and its count changed).
  connect(&ArcadeScoreService::queueSignal(), &ArcadeQueueSignal::sent, this,
          [this](const ArcadeSyncResult& run) {
            if (run.errors.isEmpty())
              _lastSyncError.reset();
            else
              _lastSyncError = run.errors.first();
            notifyListeners();
          });
}

// A null result would take the path of syncPending, since _runSync tells the two apart only by the
// pointer.
QCoro::Task<ArcadeSyncResult> ArcadeScoreProvider::saveResult(
    std::shared_ptr<ArcadeGameResult> result) {
  co_return co_await _runSync(std::move(result));
}

QCoro::Task<ArcadeSyncResult> ArcadeScoreProvider::syncPending() {
  co_return co_await _runSync(nullptr);
}

QCoro::Task<bool> ArcadeScoreProvider::pushServerGameState(QString stateJson) {
  if (!_service || isHeld()) co_return false;
  co_return co_await _service->pushServerGameState(std::move(stateJson));
}

QCoro::Task<ArcadeSyncResult> ArcadeScoreProvider::_runSync(
    std::shared_ptr<ArcadeGameResult> toSave) {
  QPointer<ArcadeScoreProvider> self(this);
  ArcadeScoreService* service = _service;
  ++_runsUnderWay;
  _isSyncing = true;
  _lastSyncError.reset();
  notifyListeners();
  std::exception_ptr failure;
  ArcadeSyncResult run;
  // Asked once, before the first wait. A held save stores the result and returns an empty run; a
  // held sync does nothing.
  const bool held = isHeld();
  try {
    if (held) {
      if (toSave) co_await service->storeResult(std::move(toSave));
    } else if (toSave) {
      run = co_await service->saveResult(std::move(toSave));
    } else {
      run = co_await service->syncPending();
    }
  } catch (...) {
    // Kept until the state below is put right, then rethrown to the caller, even if this object is
    // gone by then.
    failure = std::current_exception();
  }
  if (self) {
    // Cleared however the call ended; overlapping calls keep the spinner until the last ends.
    _isSyncing = --_runsUnderWay > 0;
    // With neither a failure nor errors the text is left alone, as the queue signal may have set
    // it during the wait.
    if (failure) {
      _lastSyncError = describeError(failure);
    } else if (!run.errors.isEmpty()) {
      _lastSyncError = run.errors.first();
    }
    notifyListeners();
  }
  if (failure) std::rethrow_exception(failure);
  co_return run;
}

void ArcadeScoreProvider::loadHistory(const QString& game, const QString& variant) {
  const QString k = key(game, variant);
  _currentHistoryKey = k;
  _histories.insert(k, _service->getHistory(game, variant));
  notifyListeners();
}

QCoro::Task<void> ArcadeScoreProvider::fetchLeaderboard(QString game, QString variant) {
  QPointer<ArcadeScoreProvider> self(this);
  const QString k = key(game, variant);
  const quint64 generation = _memoryGeneration;
  _currentLeaderboardKey = k;
  _loadingLeaderboardKey = k;
  _leaderboardError.reset();
  notifyListeners();
  std::exception_ptr failure;
  QList<ArcadeLeaderboardEntry> rows;
  try {
    rows = co_await _service->fetchLeaderboard(game, variant);
  } catch (...) {
    failure = std::current_exception();
  }
  // clear() may have raised the generation meanwhile, say from 0 to 1: this answer is then
  // dropped, and the loading state may already be a newer request's.
  if (!self || generation != _memoryGeneration) co_return;
  // Unlike in _runSync, a failure is not rethrown, and rows from an earlier load of the key stay.
  if (!failure) {
    _leaderboards.insert(k, rows);
  } else if (_currentLeaderboardKey == k) {
    _leaderboardError = describeError(failure);
  }
  if (_loadingLeaderboardKey == k) _loadingLeaderboardKey.reset();
  notifyListeners();
}

std::shared_ptr<ArcadeGameResult> ArcadeScoreProvider::getBest(const QString& game,
                                                               const QString& variant) const {
  return _service->getBest(game, variant);
}

// Leaves the sync state alone, so runs under way still count _runsUnderWay down to 0.
void ArcadeScoreProvider::clear() {
  ++_memoryGeneration;
  _leaderboards.clear();
  _histories.clear();
  _currentLeaderboardKey.reset();
  _currentHistoryKey.reset();
  _loadingLeaderboardKey.reset();
  _leaderboardError.reset();
  notifyListeners();
}

int ArcadeScoreProvider::pendingCount() const { return _service ? _service->pendingCount() : 0; }

QList<std::shared_ptr<ArcadeGameResult>> ArcadeScoreProvider::history() const {
  if (!_currentHistoryKey) return {};
  return _histories.value(*_currentHistoryKey);
}

// While a key loads for the first time this is empty; a key loaded before shows its old rows until
// the answer comes.
QList<ArcadeLeaderboardEntry> ArcadeScoreProvider::leaderboard() const {
  if (!_currentLeaderboardKey) return {};
  return _leaderboards.value(*_currentLeaderboardKey);
}
