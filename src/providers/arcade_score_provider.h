#pragma once
// The arcade state the game pages and the pending-changes card observe: the last loaded history
// and leaderboard per "<game>::<variant>", the leaderboard's loading and error state, and the state
// of the sends of the result queue started through this holder.
//
// isSyncing is cleared when a save or send ends, however it ends: a failed box write leaves no
// spinner behind, sets lastSyncError to its text and reaches the caller. lastSyncError follows the
// queue: every send that ends, whoever started it (the general sync too), sets or clears it.
//
// Leaderboards: the list shown is always the one of the last requested key; the spinner lasts
// until that last load ends, and only its failure is shown; an older answer is still kept under its
// own key.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "models/arcade/arcade_records.h"
#include "utils/change_notifier.h"

class ArcadeScoreService;

class ArcadeScoreProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit ArcadeScoreProvider(ArcadeScoreService* service, QObject* parent = nullptr);

  ArcadeScoreService* service() const { return _service; }
  // While `hold` answers true (a user switch not yet answered), a save only stores the result and
  // nothing is sent, by a save, a send of the queue or a game's push of its server copy: the queue
  // may still hold the previous user's results.
  void setHold(std::function<bool()> hold) { _hold = std::move(hold); }
  bool isHeld() const { return _hold && _hold(); }

  static QString key(const QString& game, const QString& variant) {
    return game + QStringLiteral("::") + variant;
  }

  QCoro::Task<ArcadeSyncResult> saveResult(std::shared_ptr<ArcadeGameResult> result);
  QCoro::Task<ArcadeSyncResult> syncPending();
  // A game's copy of its progress to the server; false when held (nothing sent) or when the server
  // did not take it.
  QCoro::Task<bool> pushServerGameState(QString stateJson);
  void loadHistory(const QString& game, const QString& variant);
  QCoro::Task<void> fetchLeaderboard(QString game, QString variant);
  std::shared_ptr<ArcadeGameResult> getBest(const QString& game, const QString& variant) const;
  int pendingCount() const;
  // Forgets the leaderboards and histories read (another account or server); a leaderboard still
  // on its way lands nowhere.
  void clear();

  QList<std::shared_ptr<ArcadeGameResult>> history() const;
  QList<ArcadeLeaderboardEntry> leaderboard() const;
  bool isLoadingLeaderboard() const { return _loadingLeaderboardKey.has_value(); }
  const std::optional<QString>& leaderboardError() const { return _leaderboardError; }
  const std::optional<QString>& lastSyncError() const { return _lastSyncError; }
  bool isSyncing() const { return _isSyncing; }

 private:
  QCoro::Task<ArcadeSyncResult> _runSync(std::shared_ptr<ArcadeGameResult> toSave);

  ArcadeScoreService* _service;
  QHash<QString, QList<ArcadeLeaderboardEntry>> _leaderboards;
  QHash<QString, QList<std::shared_ptr<ArcadeGameResult>>> _histories;
  std::optional<QString> _currentLeaderboardKey;
  std::optional<QString> _currentHistoryKey;
  std::optional<QString> _loadingLeaderboardKey;
  std::optional<QString> _leaderboardError;
  std::optional<QString> _lastSyncError;
  std::function<bool()> _hold;
  bool _isSyncing = false;
  int _runsUnderWay = 0;
  quint64 _memoryGeneration = 0;
};
