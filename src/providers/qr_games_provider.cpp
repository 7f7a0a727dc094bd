/*
 * Holds the state behind the QR game pages: the player's games, one opened game with its
 * checkpoints, scoreboard and progress, and the list for management. Loads ask the server, and the
 * player's two fall back on the local database. Each load draws a ticket and writes its result
 * only while that ticket is the latest, so the last request wins whatever the order of the
 * answers. Scans run beside this: takeScan tracks one while its answer is awaited, a failure or an
 * exit puts it in the pending box, scanAnswered takes it out again, and releaseScan ends the
 * tracking.
 */
#include "providers/qr_games_provider.h"

#include <QCoreApplication>
#include <algorithm>
#include <exception>

#include "models/diary/pending_changes.h"
#include "models/qorm_for_qt.h"
#include "services/api/api_service.h"
#include "services/diagnostics/file_log.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "services/sync/qr_scan_sync_service.h"
#include "utils/error_utils.h"

namespace {

// A scan can be made without a game; its log line then says "null" and keeps the same form.
QString qrGameIdText(std::optional<qint64> gameId) {
  return gameId ? QString::number(*gameId) : QStringLiteral("null");
}

}  // namespace

QrGamesProvider::QrGamesProvider(ApiService* api, DatabaseService* database, QObject* parent)
    : ChangeNotifier(parent), _api(api), _database(database) {
  // A close ends the event loop before a hanging scan's answer can come: its code is queued now.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { queueScansOnTheirWay(); });
  }
}

QrGamesProvider::~QrGamesProvider() = default;

// Made at first use and then kept, so stamping and syncing go through the same service.
QrScanSyncService& QrGamesProvider::scanSyncService() {
  if (!_scanSyncService) _scanSyncService = std::make_shared<QrScanSyncService>(_api);
  return *_scanSyncService;
}

// Server first, database second. An injected _loader takes precedence over the API; with neither,
// the empty list counts as a successful load. A failed save is treated like a failed request, so
// the list then comes from the cache.
QCoro::Task<void> QrGamesProvider::fetchGames() {
  QPointer<QrGamesProvider> self(this);
  DatabaseService* database = _database;
  const LatestRequest::Ticket mine = _gamesLoads.start();
  _isLoading = true;
  _isOfflineNoCache = false;
  _error.reset();
  notifyListeners();
  bool failed = false;
  QList<QrGame> games;
  try {
    if (_loader) {
      const GamesLoader load = _loader;
      games = co_await load();
    } else if (_api) {
      games = co_await _api->fetchQrGames();
    }
    // Checked before the save as well as after it: an answer that has been superseded, for example
    // by clear() at a change of account, must not reach the cache either.
    if (!self || !_gamesLoads.isLatest(mine)) co_return;
    if (database) co_await database->saveQrGames(games);
  } catch (const std::exception&) {
    failed = true;
  }
  // Needed again because the save suspends, and because a failed request arrives here without
  // having passed the first check.
  if (!self || !_gamesLoads.isLatest(mine)) co_return;
  if (!failed) {
    _games = games;
    _gamesListed = true;
    _isFromCache = false;
  } else {
    try {
      const QList<QrGame> cached = database ? database->getQrGames() : QList<QrGame>();
      if (!cached.isEmpty()) {
        _games = cached;
        _gamesListed = true;
        _isFromCache = true;
      } else {
        // _games is not touched here, so a list shown earlier stays beside the flag.
        _isOfflineNoCache = true;
      }
    } catch (...) {
      // The loading flag has to fall before the exception leaves, or the page would go on showing
      // a load that has ended.
      _isLoading = false;
      notifyListeners();
      throw;
    }
  }
  _isLoading = false;
  notifyListeners();
}

// Loads the four parts of a game's page and shows them together or not at all. If a request or a
// save fails, the page is filled from the cached checkpoints and progress; _error is set only when
// there are no cached checkpoints.
QCoro::Task<void> QrGamesProvider::loadGame(qint64 gameId) {
  QPointer<QrGamesProvider> self(this);
  ApiService* api = _api;
  DatabaseService* database = _database;
  const LatestRequest::Ticket mine = _gameLoads.start();
  // The standings this load brings are newer than those of a refresh still on its way.
  _scoreboardLoads.supersedeAll();
  // Set before the first wait, because refreshScoreboard compares with it: once game 7 is opened,
  // a late refresh for game 5 is dropped instead of putting its standings on this page.
  _openedGameId = gameId;
  _isGameLoading = true;
  _error.reset();
  notifyListeners();
  // All four go out at once (the tasks start when made); each is awaited, so none outlives the
  // load, and the first failure decides.
  using Failures = ApiService::QrFailures;
  auto detail = api->fetchQrGameDetail(gameId);
  auto checkpoints = api->fetchQrCheckpoints(gameId);
  auto scoreboard = api->fetchQrScoreboard(gameId, Failures::passedOn);
  auto progress = api->fetchQrProgress(gameId, Failures::passedOn);
  std::exception_ptr failure;
  std::optional<QrGame> game;
  QList<QrCheckpoint> checkpointList;
  QrScoreboardResponse board;
  QList<QrProgressEntry> progressList;
  try {
    game = co_await std::move(detail);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  try {
    checkpointList = co_await std::move(checkpoints);
  } catch (const std::exception&) {
    // "First" is meant in the order of awaiting, not in time: if progress fails after one second
    // and checkpoints after three, the checkpoints' failure is the one kept and described.
    if (!failure) failure = std::current_exception();
  }
  try {
    board = co_await std::move(scoreboard);
  } catch (const std::exception&) {
    if (!failure) failure = std::current_exception();
  }
  try {
    progressList = co_await std::move(progress);
  } catch (const std::exception&) {
    if (!failure) failure = std::current_exception();
  }
  // A load superseded by a later one (another game opened meanwhile) leaves the page to it.
  if (!self || !_gameLoads.isLatest(mine)) co_return;
  // Saved before anything is shown, and a failed save joins the failure path below. The saves
  // suspend too, hence the second check of the ticket after them.
  if (!failure) {
    try {
      co_await database->saveQrCheckpoints(gameId, checkpointList);
      co_await database->saveQrProgress(gameId, progressList);
    } catch (const std::exception&) {
      failure = std::current_exception();
    }
    if (!self || !_gameLoads.isLatest(mine)) co_return;
  }
  if (!failure) {
    _currentGame = game;
    _checkpoints = checkpointList;
    _scoreboard = board;
    _progress = progressList;
    _isFromCache = false;
  } else {
    try {
      // The checkpoints alone decide whether the cache can serve; cached progress may well be
      // empty. This load does not save a scoreboard, so it is emptied here instead of keeping
      // standings that may belong to another game.
      const QList<QrCheckpoint> cached = database->getQrCheckpoints(gameId);
      if (!cached.isEmpty()) {
        _progress = database->getQrProgress(gameId);
        _checkpoints = cached;
        _scoreboard = QrScoreboardResponse::empty();
        _isFromCache = true;
      } else {
        _error = describeError(failure);
      }
    } catch (...) {
      _isGameLoading = false;
      notifyListeners();
      throw;
    }
  }
  _isGameLoading = false;
  notifyListeners();
}

// Sends one code and reports the answer. nullopt stands for a call that threw; a code the server
// turned down comes back as a result with bAccepted false. Nothing is queued here: that is left to
// handleOfflineScan or to the records made by takeScan.
QCoro::Task<std::optional<QrScanResult>> QrGamesProvider::scan(QString code,
                                                               std::optional<qint64> gameId,
                                                               std::optional<double> lat,
                                                               std::optional<double> lng) {
  QPointer<QrGamesProvider> self(this);
  // The lines are the scanning account's, taken before the wait: the holder may be gone when the
  // answer lands (the window closed, the account left), and another account may be signed in.
  const std::optional<DataOwner> owner = _logOwner();
  std::optional<QrScanResult> result;
  try {
    result = co_await _api->postQrScan(code, lat, lng);
  } catch (const std::exception&) {
    QrLog::logFor(owner, QStringLiteral("scan-online-error"),
                  QStringLiteral("gameId=%1 code=%2: %3")
                      .arg(qrGameIdText(gameId), code, describeError(std::current_exception())));
    co_return std::nullopt;
  }
  QrLog::logFor(owner, QStringLiteral("scan-online-ok"),
                QStringLiteral("gameId=%1 code=%2 accepted=%3")
                    .arg(qrGameIdText(gameId), code,
                         result->bAccepted ? QStringLiteral("true") : QStringLiteral("false")));
  // The answer still goes to the caller when the provider has gone; only the refresh, which needs
  // the members, is skipped.
  if (!self) co_return result;
  // Awaited, so the caller gets its result after the standings were refreshed. A failed refresh is
  // swallowed there and cannot turn an accepted scan into an error.
  if (result->bAccepted && gameId) co_await refreshScoreboard(*gameId);
  co_return result;
}

// Fetches the standings and then the progress, one after the other, and checks after each wait
// whether the answer is still wanted. Failures stay silent, as this runs behind a scan or a sync
// that has already succeeded.
QCoro::Task<void> QrGamesProvider::refreshScoreboard(qint64 gameId) {
  QPointer<QrGamesProvider> self(this);
  ApiService* api = _api;
  const LatestRequest::Ticket mine = _scoreboardLoads.start();
  // `self` is tested first because the other two conditions read members. With no game opened, a
  // refresh for any game is accepted.
  const auto current = [&] {
    return self && _scoreboardLoads.isLatest(mine) && (!_openedGameId || *_openedGameId == gameId);
  };
  try {
    QrScoreboardResponse board =
        co_await api->fetchQrScoreboard(gameId, ApiService::QrFailures::passedOn);
    if (!current()) co_return;
    _scoreboard = std::move(board);
    QList<QrProgressEntry> progress =
        co_await api->fetchQrProgress(gameId, ApiService::QrFailures::passedOn);
    if (!current()) co_return;
    _progress = std::move(progress);
  } catch (const std::exception&) {
    co_return;
  }
  notifyListeners();
}

void QrGamesProvider::setLoadedGameForTests(QList<QrCheckpoint> checkpoints,
                                            QList<QrProgressEntry> progress,
                                            QrScoreboardResponse scoreboard, bool fromCache) {
  _checkpoints = std::move(checkpoints);
  _progress = std::move(progress);
  _scoreboard = std::move(scoreboard);
  _isFromCache = fromCache;
  notifyListeners();
}

// An entry for the checkpoint is not enough, its bScanned must be set; a checkpoint without an
// entry counts as not done.
bool QrGamesProvider::isCheckpointDone(qint64 checkpointId) const {
  for (const QrProgressEntry& entry : _progress) {
    if (entry.nId == checkpointId && entry.bScanned) return true;
  }
  return false;
}

std::optional<QDateTime> QrGamesProvider::lastSync() const {
  return _database ? _database->getQrGamesLastSync() : std::nullopt;
}

// Queues a scan the server could not be asked about. A returned duration means the scan was turned
// away because the clock is that far off, and nothing was queued; nullopt covers the remaining
// ends: queued now, queued before, or the provider gone during a wait. The clock is checked for
// chain games only.
QCoro::Task<std::optional<std::chrono::milliseconds>> QrGamesProvider::handleOfflineScan(
    QString code, bool isChain, qint64 gameId, std::optional<double> lat,
    std::optional<double> lng) {
  QPointer<QrGamesProvider> self(this);
  // The code's own record when a page took it through the holder: stamped at its taking, and
  // queued once, whoever gets to it first (this step, or an exit while it waited).
  const auto taken = [this, &code, gameId]() -> ScanOnItsWay* {
    for (ScanOnItsWay& entry : _scansOnTheirWay) {
      if (entry.scan->nId == gameId && entry.scan->sCode == code) return &entry;
    }
    return nullptr;
  };
  if (const ScanOnItsWay* entry = taken(); entry && entry->queuedAs) co_return std::nullopt;
  if (isChain) {
    // A drift that could not be determined (nullopt) does not hold the scan back. Of the known
    // ones, 300000 ms passes and 300001 ms is returned to the caller.
    const std::optional<std::chrono::milliseconds> drift = co_await _api->checkClockDrift();
    if (!self) co_return std::nullopt;
    // An exit may have queued the record during the clock check; going on would put the same scan
    // in the box twice.
    if (const ScanOnItsWay* entry = taken(); entry && entry->queuedAs) co_return std::nullopt;
    // Exactly five minutes still counts as in time.
    if (drift && *drift > std::chrono::minutes(5)) co_return drift;
  }
  if (const ScanOnItsWay* entry = taken()) {
    // Stamped at its taking when the owner was known then; else now, as every queued scan is.
    const std::shared_ptr<PendingQrScan> record = entry->scan;
    // The shared pointer keeps the scan alive through the stamping even if its entry is released
    // meanwhile.
    if (!record->ownerUserId) {
      co_await scanSyncService().stamp(*record);
      if (!self) co_return std::nullopt;
    }
    // Looked up afresh, since a pointer into the list does not outlast a wait in which entries may
    // come and go. Three cases follow: the entry was released, so the scan is stored without a key
    // to remember; it is still unqueued, so the key is kept for scanAnswered; or it was queued
    // meanwhile, and nothing is left to do.
    ScanOnItsWay* still = taken();
    if (!still) {
      _storeScan(*record);
    } else if (!still->queuedAs) {
      still->queuedAs = _storeScan(*record);
    }
    co_return std::nullopt;
  }
  // No page took this code through takeScan, so its record is made only now and stamped by
  // enqueueScan.
  co_await enqueueScan(*createPendingQrScan(code, gameId, lat, lng));
  co_return std::nullopt;
}

// Takes the scan by value: the stamp is written into the coroutine's own copy, which lives through
// the wait. Storing comes after stamping, so that the record enters the box with its owner.
QCoro::Task<void> QrGamesProvider::enqueueScan(PendingQrScan scan) {
  QPointer<QrGamesProvider> self(this);
  co_await scanSyncService().stamp(scan);
  if (!self) co_return;
  _storeScan(scan);
}

// Does not wait anywhere, which is what lets queueScansOnTheirWay use it while the application
// quits. The box gets a copy of its own, so later changes to the tracked record do not reach the
// queued one. The key returned is the handle for deleting it again.
qint64 QrGamesProvider::_storeScan(const PendingQrScan& scan) {
  auto box = openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox);
  const qint64 key = box->add(std::make_shared<PendingQrScan>(scan));
  // The line is the scan's owner's, as stamped.
  const std::optional<DataOwner> owner =
      scan.ownerOrigin && scan.ownerUserId
          ? std::optional<DataOwner>(DataOwner{*scan.ownerOrigin, *scan.ownerUserId})
          : _logOwner();
  QrLog::logFor(owner, QStringLiteral("scan-enqueued"),
                QStringLiteral("gameId=%1 code=%2").arg(QString::number(scan.nId), scan.sCode));
  notifyListeners();
  return key;
}

// Starts the tracking of a scan before its request goes out. The owner is written at once, without
// a wait, when one is signed in; otherwise the fields stay empty and handleOfflineScan stamps them
// later. The ticket tells two scans of the same code apart. Each one needs a releaseScan, or its
// record stays listed and is queued at exit.
quint64 QrGamesProvider::takeScan(QString code, qint64 gameId, std::optional<double> lat,
                                  std::optional<double> lng) {
  ScanOnItsWay entry;
  entry.ticket = ++_lastTicket;
  entry.scan = createPendingQrScan(code, gameId, lat, lng);
  if (const std::optional<DataOwner> owner = _logOwner()) {
    entry.scan->ownerOrigin = owner->origin;
    entry.scan->ownerUserId = owner->userId;
  }
  _scansOnTheirWay << entry;
  return entry.ticket;
}

// The pointer holds until the list next changes, so it must not be carried over a wait. An unknown
// or released ticket gives null.
QrGamesProvider::ScanOnItsWay* QrGamesProvider::_onItsWay(quint64 ticket) {
  for (ScanOnItsWay& entry : _scansOnTheirWay) {
    if (entry.ticket == ticket) return &entry;
  }
  return nullptr;
}

const QrGamesProvider::ScanOnItsWay* QrGamesProvider::_onItsWay(quint64 ticket) const {
  return const_cast<QrGamesProvider*>(this)->_onItsWay(ticket);
}

// For an answer that arrives after the scan was queued: the queued copy is withdrawn so that it is
// not sent a second time. Does nothing for a scan that was never queued.
void QrGamesProvider::scanAnswered(quint64 ticket) {
  ScanOnItsWay* entry = _onItsWay(ticket);
  if (!entry || !entry->queuedAs) return;
  auto box = openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox);
  // Sent from the queue meanwhile, it is gone already; the server counts a checkpoint once.
  if (box->containsKey(*entry->queuedAs)) box->deleteKey(*entry->queuedAs);
  // From here the entry counts as unqueued again; it takes releaseScan to keep a later exit from
  // queuing the answered scan anew.
  entry->queuedAs.reset();
  notifyListeners();
}

// Ends the tracking only. A copy already in the pending box stays there and is sent by the next
// sync.
void QrGamesProvider::releaseScan(quint64 ticket) {
  _scansOnTheirWay.removeIf([ticket](const ScanOnItsWay& entry) { return entry.ticket == ticket; });
}

bool QrGamesProvider::isScanQueued(quint64 ticket) const {
  const ScanOnItsWay* entry = _onItsWay(ticket);
  return entry && entry->queuedAs;
}

// Both halves of the stamp are needed; a scan taken with nobody signed in has no owner yet.
std::optional<DataOwner> QrGamesProvider::scanOwner(quint64 ticket) const {
  const ScanOnItsWay* entry = _onItsWay(ticket);
  if (!entry || !entry->scan->ownerOrigin || !entry->scan->ownerUserId) return std::nullopt;
  return DataOwner{*entry->scan->ownerOrigin, *entry->scan->ownerUserId};
}

// An empty list of tickets means all of them. Returns the codes queued by this very call: with
// tickets 1 and 2 waiting, a call for 2 returns the code of 2, and repeating it returns nothing,
// because queuedAs is set by then.
QStringList QrGamesProvider::queueScansOnTheirWay(const QList<quint64>& tickets) {
  QStringList queued;
  for (ScanOnItsWay& entry : _scansOnTheirWay) {
    if (entry.queuedAs || (!tickets.isEmpty() && !tickets.contains(entry.ticket))) continue;
    entry.queuedAs = _storeScan(*entry.scan);
    queued << entry.scan->sCode;
  }
  return queued;
}

// Leaves out the queued entries, although they stay in the list until they are released.
int QrGamesProvider::scansOnTheirWay() const {
  return static_cast<int>(std::count_if(_scansOnTheirWay.begin(), _scansOnTheirWay.end(),
                                        [](const ScanOnItsWay& entry) { return !entry.queuedAs; }));
}

std::optional<DataOwner> QrGamesProvider::_logOwner() const {
  // When _owners is set its answer is final, even if nobody is signed in; the installed owners are
  // not asked as well.
  if (_owners) return _owners().signedIn;
  const std::optional<DataOwners> installed = installedDataOwners();
  return installed ? installed->signedIn : std::nullopt;
}

// Empties what belongs to the account's pages. _scansOnTheirWay is deliberately not among it:
// those records carry their own owner and can still be queued after the account has left.
void QrGamesProvider::clear() {
  // A load still on its way is the previous account's: it must write nothing after the clear.
  _gamesLoads.supersedeAll();
  _gameLoads.supersedeAll();
  _scoreboardLoads.supersedeAll();
  _allGamesLoads.supersedeAll();
  _openedGameId.reset();
  // The superseded loads return without lowering their flags, so they have to be lowered here.
  _isLoading = false;
  _isLoadingAll = false;
  _isGameLoading = false;
  _games.clear();
  _gamesListed = false;
  _allGames.clear();
  _currentGame.reset();
  _checkpoints.clear();
  _scoreboard = QrScoreboardResponse{};
  _progress.clear();
  _isFromCache = false;
  _isOfflineNoCache = false;
  _error.reset();
  notifyListeners();
}

// Sends the game's queued scans and returns how many went out; while _hold says so, nothing is
// sent and the result is 0. Without a sent scan the standings cannot have changed through this
// call, so they are not fetched.
QCoro::Task<int> QrGamesProvider::syncPending(qint64 gameId) {
  QPointer<QrGamesProvider> self(this);
  // Another account's scans wait until the user switch is answered; this page's too.
  if (_hold && _hold()) co_return 0;
  const int sent = co_await scanSyncService().syncGame(gameId);
  if (!self) co_return sent;
  if (sent > 0) {
    co_await refreshScoreboard(gameId);
    if (!self) co_return sent;
    // The refresh notifies only when it succeeds and is still current, but the number of pending
    // scans has changed in either case.
    notifyListeners();
  }
  co_return sent;
}

// Lists the scans still waiting for this game, leaving out those that carry an error message. With
// two entries for game 5, one of them with an error, and one for game 7, asking for 5 gives one
// scan. The account filter applies only when _owners is set; the installed owners are not
// consulted here.
QList<PendingQrScan> QrGamesProvider::pendingScansForGame(qint64 gameId) const {
  QList<PendingQrScan> scans;
  auto box = openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox);
  const std::optional<DataOwners> owners =
      _owners ? std::optional<DataOwners>(_owners()) : std::nullopt;
  for (const auto& scan : box->values()) {
    if (!scan || scan->nId != gameId || scan->errorMessage) continue;
    if (owners && !owners->owns(scan->ownerOrigin, scan->ownerUserId)) continue;
    scans << *scan;
  }
  return scans;
}

int QrGamesProvider::pendingCountForGame(qint64 gameId) const {
  return static_cast<int>(pendingScansForGame(gameId).size());
}

namespace {

// `games` with the entry of the game's id replaced (none there: unchanged).
QList<QrGame> qrGamesReplacing(const QList<QrGame>& games, const QrGame& game) {
  QList<QrGame> result;
  for (const QrGame& entry : games) result << (entry.nId == game.nId ? game : entry);
  return result;
}

}  // namespace

// Loads the management list, which is separate from _games and has no cache behind it. On failure
// the previous list stays and just the loading flag changes.
QCoro::Task<void> QrGamesProvider::fetchAllGames() {
  QPointer<QrGamesProvider> self(this);
  ApiService* api = _api;
  const LatestRequest::Ticket mine = _allGamesLoads.start();
  _isLoadingAll = true;
  notifyListeners();
  std::optional<QList<QrGame>> games;
  try {
    games = co_await api->fetchAllQrGames();
  } catch (const std::exception&) {
    games.reset();
  }
  // A newer load (or a clear) owns the list and its end of loading.
  if (!self || !_allGamesLoads.isLatest(mine)) co_return;
  if (games) _allGames = *games;
  _isLoadingAll = false;
  notifyListeners();
}

QCoro::Task<std::optional<QrGame>> QrGamesProvider::createGame(QString name, QString mode,
                                                               std::optional<QString> description) {
  QPointer<QrGamesProvider> self(this);
  const std::optional<QrGame> game = co_await _api->createQrGame(name, mode, description);
  if (self && game) {
    // Read after the wait, so edits that finished while the server worked are kept. A call that
    // throws passes to the caller and leaves the list as it was, here and in the edits below.
    QList<QrGame> games = _allGames;
    games << *game;
    _allGames = games;
    notifyListeners();
  }
  co_return game;
}

QCoro::Task<std::optional<QrGame>> QrGamesProvider::updateGame(qint64 gameId, QString name,
                                                               QString mode,
                                                               std::optional<QString> description) {
  QPointer<QrGamesProvider> self(this);
  const std::optional<QrGame> game = co_await _api->updateQrGame(gameId, name, mode, description);
  if (self && game) {
    // Takes the server's version of the game, not the arguments, so whatever the server set itself
    // shows too.
    _allGames = qrGamesReplacing(_allGames, *game);
    notifyListeners();
  }
  co_return game;
}

QCoro::Task<bool> QrGamesProvider::deleteGame(qint64 gameId) {
  QPointer<QrGamesProvider> self(this);
  const bool deleted = co_await _api->deleteQrGame(gameId);
  if (self && deleted) {
    QList<QrGame> games;
    for (const QrGame& entry : _allGames) {
      if (entry.nId != gameId) games << entry;
    }
    _allGames = games;
    notifyListeners();
  }
  co_return deleted;
}

QCoro::Task<std::optional<QrGame>> QrGamesProvider::startGame(qint64 gameId) {
  QPointer<QrGamesProvider> self(this);
  const std::optional<QrGame> game = co_await _api->startQrGame(gameId);
  if (self && game) {
    _allGames = qrGamesReplacing(_allGames, *game);
    notifyListeners();
  }
  co_return game;
}

// Ends the game, then reads it back to get its new state. A failure to end it reaches the caller
// as an exception; a failure of the second call gives nullopt, which therefore does not mean that
// the game is still running.
QCoro::Task<std::optional<QrGame>> QrGamesProvider::endGame(qint64 gameId) {
  QPointer<QrGamesProvider> self(this);
  // Copied because the second request goes out after a wait, when the provider and its members may
  // be gone.
  ApiService* api = _api;
  co_await api->endQrGame(gameId);
  std::optional<QrGame> game;
  try {
    game = co_await api->fetchQrGameDetail(gameId);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  if (self && game) {
    _allGames = qrGamesReplacing(_allGames, *game);
    notifyListeners();
  }
  co_return game;
}

// Hands the service's task straight on and leaves the provider's state alone, so managing one game
// does not disturb the page of the opened one.
QCoro::Task<QList<QrCheckpoint>> QrGamesProvider::fetchCheckpointsForManage(qint64 gameId) {
  return _api->fetchQrCheckpoints(gameId);
}

// Like the calls below it, changes the server and no list here: the caller has to fetch again to
// see the effect.
QCoro::Task<std::optional<QrCheckpoint>> QrGamesProvider::createCheckpoint(
    qint64 gameId, qint64 points, std::optional<QString> code, std::optional<QString> hint,
    std::optional<QString> label, std::optional<qint64> order, std::optional<qint64> stickerId) {
  return _api->createQrCheckpoint(gameId, points, std::move(code), std::move(hint),
                                  std::move(label), order, stickerId);
}

QCoro::Task<std::optional<QrCheckpoint>> QrGamesProvider::updateCheckpoint(
    qint64 checkpointId, qint64 points, std::optional<QString> hint, std::optional<QString> label,
    std::optional<qint64> order) {
  return _api->updateQrCheckpoint(checkpointId, points, std::move(hint), std::move(label), order);
}

QCoro::Task<bool> QrGamesProvider::deleteCheckpoint(qint64 checkpointId) {
  return _api->deleteQrCheckpoint(checkpointId);
}

QCoro::Task<QList<QrTeam>> QrGamesProvider::fetchTeams(qint64 gameId) {
  return _api->fetchQrTeams(gameId);
}

QCoro::Task<bool> QrGamesProvider::createTeam(qint64 gameId, QString color, QString name) {
  // The service takes the name before the colour, the reverse of this method. Both are strings, so
  // a swap would compile unnoticed.
  return _api->createQrTeam(gameId, std::move(name), std::move(color));
}

QCoro::Task<bool> QrGamesProvider::deleteTeam(qint64 teamId) { return _api->deleteQrTeam(teamId); }

QCoro::Task<QList<QrSticker>> QrGamesProvider::fetchStickers(bool unusedOnly,
                                                             std::optional<qint64> batch) {
  return _api->fetchQrStickers(batch, unusedOnly);
}

// Reports success only; the new stickers are seen through another fetchStickers.
QCoro::Task<bool> QrGamesProvider::generateStickers(std::optional<qint64> batch, qint64 count) {
  return _api->generateQrStickers(count, batch);
}
