#pragma once
// The campers' karma as the server computes it: the leaderboard of a year, the live karma of the
// day, and per person and year the detail, the history and what the person handed out. Read only
// and kept in memory; nothing is written to disk.
//
// Loads may overlap (a quick change of year). The latest leaderboard request wins: an earlier one
// that answers later is dropped, and `isLoading` stays true until the latest one ends; the same
// holds for the dashboard load. Person loads fill their caches by person and year ("12_2025",
// "12_0" for all years); a load that gives none leaves an older entry in place and notifies nobody.
// `clear()` forgets everything, also the answers of loads still under way, so that after a change
// of user or server no karma of the previous session shows.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "models/karma_models.h"
#include "providers/server_state_holder.h"
#include "utils/latest_request.h"

ORVIK_LATEST_REQUEST_WINS(kKarmaFetchLeaderboard, "KarmaProvider::fetchLeaderboard");
ORVIK_LATEST_REQUEST_WINS(kKarmaFetchDashboard, "KarmaProvider::fetchDashboard");

class KarmaProvider : public ServerStateHolder {
  Q_OBJECT
 public:
  explicit KarmaProvider(ApiService* api, QObject* parent = nullptr);

  const QList<KarmaLeaderboardEntry>& leaderboard() const { return _leaderboard; }
  const std::optional<KarmaDashboardData>& dashboardData() const { return _dashboardData; }
  bool isDashboardLoading() const { return _isDashboardLoading; }

  // Never fail: a failure ends in `error` (leaderboard) or is dropped (dashboard).
  QCoro::Task<void> fetchLeaderboard(std::optional<int> year);
  QCoro::Task<void> fetchDashboard(std::optional<int> year);
  // None when the server gives none or the load fails; never fail.
  QCoro::Task<std::optional<KarmaPersonDetail>> fetchPersonDetail(qint64 personId,
                                                                  std::optional<int> year);
  QCoro::Task<std::optional<KarmaHistory>> fetchHistory(qint64 personId, std::optional<int> year);
  QCoro::Task<std::optional<KarmaGivenData>> fetchGiven(qint64 personId, std::optional<int> year);

  std::optional<KarmaPersonDetail> getCachedDetail(qint64 personId, std::optional<int> year) const;
  std::optional<KarmaHistory> getCachedHistory(qint64 personId, std::optional<int> year) const;
  std::optional<KarmaGivenData> getCachedGiven(qint64 personId, std::optional<int> year) const;

  // Back to the start state; answers of loads under way are dropped when they arrive.
  void clear();

  // "<person id>_<year>", 0 standing for all years.
  static QString cacheKey(qint64 personId, std::optional<int> year);

 private:
  template <class Record>
  QCoro::Task<std::optional<Record>> _fetchPerson(QCoro::Task<std::optional<Record>> request,
                                                  QHash<QString, Record> KarmaProvider::*cache,
                                                  QString key);

  QList<KarmaLeaderboardEntry> _leaderboard;
  std::optional<KarmaDashboardData> _dashboardData;
  bool _isDashboardLoading = false;
  QHash<QString, KarmaPersonDetail> _detailCache;
  QHash<QString, KarmaHistory> _historyCache;
  QHash<QString, KarmaGivenData> _givenCache;
  // The latest leaderboard and dashboard request, and the session (bumped by clear).
  LatestRequest _leaderboardLoads{kKarmaFetchLeaderboard};
  LatestRequest _dashboardLoads{kKarmaFetchDashboard};
  quint64 _session = 0;
};
