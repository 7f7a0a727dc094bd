#pragma once
// The QR orienteering games the user plays: the games list, the open game with its checkpoints,
// standings and the player's own progress, and the online scan. The list and each game's
// checkpoints and progress are kept in the local caches, so a game opened once opens offline.
//
// Lists are replaced, never edited in place, so a screen that kept one keeps a consistent copy.
// The loading flags are set at the start of their operation and cleared at its end, whatever the
// outcome; `isFromCache` is set by a fallback to the caches and cleared by the next successful
// load. Server failures of the loads never reach the caller; a cache that does not read does.
//
// Loads of the list and of a game are not queued: the latest one started counts, and an earlier
// one's answer or failure is dropped, so game A's slow answer never lands on game B's page. The
// same holds for a refresh of the standings: a later refresh, or a game load started after it,
// supersedes it, and a refresh of a game other than the one last opened writes nothing. `clear`
// supersedes every load still on its way.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

#include <chrono>
#include <memory>

#include "models/qr_game_models.h"
#include "services/auth/data_owners.h"
#include "utils/change_notifier.h"
#include "utils/latest_request.h"

class ApiService;
class DatabaseService;
class QrScanSyncService;

ORVIK_LATEST_REQUEST_WINS(kQrGamesFetchGames, "QrGamesProvider::fetchGames");
ORVIK_LATEST_REQUEST_WINS(kQrGamesLoadGame, "QrGamesProvider::loadGame");
ORVIK_LATEST_REQUEST_WINS(kQrGamesRefreshScoreboard, "QrGamesProvider::refreshScoreboard");
ORVIK_LATEST_REQUEST_WINS(kQrGamesFetchAllGames, "QrGamesProvider::fetchAllGames");
struct PendingQrScan;

class QrGamesProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  // Answers the games from the server; fails with the request's failure. Tests hand their own;
  // otherwise the server client's list is asked.
  using GamesLoader = std::function<QCoro::Task<QList<QrGame>>()>;

  QrGamesProvider(ApiService* api, DatabaseService* database, QObject* parent = nullptr);
  ~QrGamesProvider() override;

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }

  const QList<QrGame>& games() const { return _games; }
  const std::optional<QrGame>& currentGame() const { return _currentGame; }
  const QList<QrCheckpoint>& checkpoints() const { return _checkpoints; }
  const QrScoreboardResponse& scoreboard() const { return _scoreboard; }
  const QList<QrProgressEntry>& progress() const { return _progress; }
  bool isLoading() const { return _isLoading; }
  bool isGameLoading() const { return _isGameLoading; }
  // The games list or the open game came from the caches after a failed load.
  bool isFromCache() const { return _isFromCache; }
  // The last games load failed and nothing was cached.
  bool isOfflineNoCache() const { return _isOfflineNoCache; }
  // The games were listed (by the server or from the cache): until then how many there are is
  // unknown.
  bool gamesListed() const { return _gamesListed; }
  // Why the last game failed to open (without a cached copy); cleared when a load starts.
  const std::optional<QString>& error() const { return _error; }

  void setGamesLoader(GamesLoader loader) { _loader = std::move(loader); }

  // The server's games, stored in the cache; on a failure the cached games (then `isFromCache`),
  // or, with none cached, the list as it was and `isOfflineNoCache`. Notifies at start and end.
  QCoro::Task<void> fetchGames();
  // The game, its checkpoints, standings and progress, asked together; checkpoints and progress
  // are then cached. Any failure (a time-out of the standings included) writes nothing: the
  // cached checkpoints and progress with the empty standings when some checkpoint is cached, else
  // `error`, everything else kept. Only a successful load changes `currentGame`.
  QCoro::Task<void> loadGame(qint64 gameId);
  // Sends one scan; none when it failed. An accepted scan refreshes the standings of `gameId`,
  // the game of the page that scanned (none, as from a deep link: nothing is refreshed). Does not
  // notify by itself.
  QCoro::Task<std::optional<QrScanResult>> scan(QString code, std::optional<qint64> gameId,
                                                std::optional<double> lat = std::nullopt,
                                                std::optional<double> lng = std::nullopt);
  // Standings and then progress of the game; a failure ends it silently (standings read before
  // it stay). Notifies once after a full read. Writes only while it is the latest refresh and its
  // game is the one last opened (none opened: any game).
  QCoro::Task<void> refreshScoreboard(qint64 gameId);

  // Without an answer to a scan: for a chain game, a device clock more than 5 minutes off the
  // server's refuses the scan and answers that difference; otherwise (a free or team game, no
  // difference measured, or one of at most 5 minutes) the scan is queued and none is answered.
  QCoro::Task<std::optional<std::chrono::milliseconds>> handleOfflineScan(
      QString code, bool isChain, qint64 gameId, std::optional<double> lat,
      std::optional<double> lng);
  // Stamps the signed-in owner, stores the scan at the end of the queue, logs it and notifies.
  QCoro::Task<void> enqueueScan(PendingQrScan scan);
  // ---- Codes on their way ----
  // A code a scanning page has taken (sent and not answered yet, or waiting behind such a one) is
  // the holder's from its taking, stamped with the account signed in then: the page may go, the
  // window close or the account leave while the network hangs, and each such code then goes into
  // the offline queue once (queueScansOnTheirWay), to be sent when the network is back.
  quint64 takeScan(QString code, qint64 gameId, std::optional<double> lat = std::nullopt,
                   std::optional<double> lng = std::nullopt);
  // The server answered it: a copy queued meanwhile leaves the queue again, or it would go twice.
  void scanAnswered(quint64 ticket);
  // Its road has ended: the holder forgets it.
  void releaseScan(quint64 ticket);
  // It is in the offline queue already: its offline step must not queue it a second time.
  bool isScanQueued(quint64 ticket) const;
  // The account that scanned it (signed in at its taking); none for an unknown ticket.
  std::optional<DataOwner> scanOwner(quint64 ticket) const;
  // Puts each code on its way of `tickets` (none given: every one) that is not queued yet into the
  // offline queue now, without a wait; answers the codes it queued, in their order of taking.
  QStringList queueScansOnTheirWay(const QList<quint64>& tickets = {});
  // How many codes are on their way and not queued yet.
  int scansOnTheirWay() const;

  // Sends the game's queued scans (the one send of the process); a count above zero refreshes the
  // standings and notifies once more. While a user switch is unanswered nothing is sent: 0.
  QCoro::Task<int> syncPending(qint64 gameId);
  // The signed-in owner's queued scans of the game, in queue order.
  QList<PendingQrScan> pendingScansForGame(qint64 gameId) const;
  int pendingCountForGame(qint64 gameId) const;
  // While this answers true (a user switch not yet answered) the game page's send only waits.
  void setHold(std::function<bool()> hold) { _hold = std::move(hold); }
  bool isSendHeld() const { return _hold && _hold(); }
  // Forgets every game, checkpoint, scoreboard and progress held: they are the signed-in
  // account's (its cached copies on disk go with the other caches).
  void clear();
  // Who is signed in now, for what the page shows; unset, every queued scan counts.
  void setOwners(DataOwnersNow owners) { _owners = std::move(owners); }
  // The QR queue's sender: the application's one when handed (useScanSyncService), else the
  // holder's own, made at its first use.
  QrScanSyncService& scanSyncService();
  void useScanSyncService(std::shared_ptr<QrScanSyncService> service) {
    _scanSyncService = std::move(service);
  }

  // ---- The organisers' side ----
  const QList<QrGame>& allGames() const { return _allGames; }
  bool isLoadingAll() const { return _isLoadingAll; }
  // Every game; a failure keeps the list as it was and is not reported. Notifies at start and end.
  QCoro::Task<void> fetchAllGames();
  // Each answers what the server client answers and, on a game (or true), updates `allGames` in a
  // new list and notifies; the server client's failures reach the caller.
  QCoro::Task<std::optional<QrGame>> createGame(QString name, QString mode,
                                                std::optional<QString> description = {});
  QCoro::Task<std::optional<QrGame>> updateGame(qint64 gameId, QString name, QString mode,
                                                std::optional<QString> description = {});
  QCoro::Task<bool> deleteGame(qint64 gameId);
  QCoro::Task<std::optional<QrGame>> startGame(qint64 gameId);
  // Ends the game (its final standings are not kept), then reads it again: the game as re-read,
  // or none when that read fails.
  QCoro::Task<std::optional<QrGame>> endGame(qint64 gameId);

  // Passed to the server client unchanged, its answer and failures too; no state, no notice.
  QCoro::Task<QList<QrCheckpoint>> fetchCheckpointsForManage(qint64 gameId);
  QCoro::Task<std::optional<QrCheckpoint>> createCheckpoint(qint64 gameId, qint64 points,
                                                            std::optional<QString> code = {},
                                                            std::optional<QString> hint = {},
                                                            std::optional<QString> label = {},
                                                            std::optional<qint64> order = {},
                                                            std::optional<qint64> stickerId = {});
  QCoro::Task<std::optional<QrCheckpoint>> updateCheckpoint(qint64 checkpointId, qint64 points,
                                                            std::optional<QString> hint = {},
                                                            std::optional<QString> label = {},
                                                            std::optional<qint64> order = {});
  QCoro::Task<bool> deleteCheckpoint(qint64 checkpointId);
  QCoro::Task<QList<QrTeam>> fetchTeams(qint64 gameId);
  QCoro::Task<bool> createTeam(qint64 gameId, QString color, QString name);
  QCoro::Task<bool> deleteTeam(qint64 teamId);
  QCoro::Task<QList<QrSticker>> fetchStickers(bool unusedOnly,
                                              std::optional<qint64> batch = std::nullopt);
  QCoro::Task<bool> generateStickers(std::optional<qint64> batch, qint64 count);

  bool isCheckpointDone(qint64 checkpointId) const;
  // Puts a loaded game's lists in place as a load would leave them, and notifies: the game page's
  // tab tests, which need no server.
  void setLoadedGameForTests(QList<QrCheckpoint> checkpoints, QList<QrProgressEntry> progress,
                             QrScoreboardResponse scoreboard, bool fromCache = false);
  // When the games list was last stored from the server.
  std::optional<QDateTime> lastSync() const;

 private:
  // Whose account a line of the QR log is about: the signed-in one.
  std::optional<DataOwner> _logOwner() const;
  // Writes a stamped scan at the end of the queue, logs it under its owner and notifies; answers
  // its key.
  qint64 _storeScan(const PendingQrScan& scan);

  struct ScanOnItsWay {
    quint64 ticket = 0;
    std::shared_ptr<PendingQrScan> scan;
    // Its key in the queue once queued.
    std::optional<qint64> queuedAs;
  };
  ScanOnItsWay* _onItsWay(quint64 ticket);
  const ScanOnItsWay* _onItsWay(quint64 ticket) const;

  ApiService* _api;
  DatabaseService* _database;
  QList<QrGame> _games;
  QList<QrGame> _allGames;
  bool _isLoadingAll = false;
  std::optional<QrGame> _currentGame;
  QList<QrCheckpoint> _checkpoints;
  QrScoreboardResponse _scoreboard;
  QList<QrProgressEntry> _progress;
  bool _isLoading = false;
  bool _isGameLoading = false;
  bool _isFromCache = false;
  bool _isOfflineNoCache = false;
  bool _gamesListed = false;
  std::optional<QString> _error;
  GamesLoader _loader;
  LatestRequest _gamesLoads{kQrGamesFetchGames};
  LatestRequest _gameLoads{kQrGamesLoadGame};
  LatestRequest _scoreboardLoads{kQrGamesRefreshScoreboard};
  LatestRequest _allGamesLoads{kQrGamesFetchAllGames};
  // The game the latest `loadGame` was started for: a refresh of another game is not its page's.
  std::optional<qint64> _openedGameId;
  std::shared_ptr<QrScanSyncService> _scanSyncService;
  std::function<bool()> _hold;
  DataOwnersNow _owners;
  QList<ScanOnItsWay> _scansOnTheirWay;
  quint64 _lastTicket = 0;
};
