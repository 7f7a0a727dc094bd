#pragma once
// The user's explorer results as the server computes them: the score, the leaderboard and the
// progress in regions. Each fetch replaces what is kept and notifies; a failure is only logged
// (what was kept stays) and the fetch completes normally. Everything kept is the signed-in
// account's: a change of owner drops it, and an answer still on its way for the old one is thrown
// away. Of overlapping fetches of one kind the latest started wins; an earlier answer is dropped.

#include <QCoro/QCoroTask>
#include <QList>
#include <functional>
#include <optional>

#include "models/data_owner.h"
#include "models/explorer/explorer_models.h"
#include "utils/change_notifier.h"
#include "utils/latest_request.h"

class ApiService;

class ExplorerStatsProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit ExplorerStatsProvider(ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api) {}

  void setOwner(std::function<std::optional<DataOwner>()> owner) { _owner = std::move(owner); }

  const std::optional<ExplorerScore>& score() const { return _score; }
  const QList<ExplorerLeaderboardEntry>& leaderboard() const { return _leaderboard; }
  const QList<ExplorerRegionProgress>& regionProgress() const { return _regionProgress; }

  QCoro::Task<void> fetchScore();
  QCoro::Task<void> fetchLeaderboard();
  QCoro::Task<void> fetchRegionProgress();

 private:
  // The generation of what is kept, after dropping another owner's.
  quint64 _followOwner();

  ApiService* _api;
  std::function<std::optional<DataOwner>()> _owner;
  std::optional<DataOwner> _keptFor;
  quint64 _generation = 0;
  LatestRequest _scoreLoads;
  LatestRequest _leaderboardLoads;
  LatestRequest _regionLoads;
  std::optional<ExplorerScore> _score;
  QList<ExplorerLeaderboardEntry> _leaderboard;
  QList<ExplorerRegionProgress> _regionProgress;
};

// The name a leaderboard row shows: the nickname when there is one, else name and surname.
QString explorerDisplayName(const ExplorerLeaderboardEntry& entry);
