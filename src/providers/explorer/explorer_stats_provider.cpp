/*
 * Loads three kinds of server results by the same steps. A fetch first drops what belongs to
 * another owner, then notes the generation and takes a ticket from the counter of its own kind. It
 * parses into a local, and after the wait it moves that into the kept value only if holder,
 * generation and ticket still match. The counters are separate, so a score fetch never outdates a
 * leaderboard fetch.
 */
#include "providers/explorer/explorer_stats_provider.h"

#include <QPointer>

#include "services/api/api_service.h"
#include "utils/spawn.h"

namespace explorer_stats_provider_detail {

void logFailure(const char* what, const std::exception_ptr& failure) {
  qWarning().noquote() << QStringLiteral("[Explorer] %1 selhalo: ").arg(QLatin1String(what)) +
                              exceptionText(failure);
}

}  // namespace explorer_stats_provider_detail

ORVIK_LATEST_REQUEST_WINS("ExplorerStatsProvider::fetchScore");
ORVIK_LATEST_REQUEST_WINS("ExplorerStatsProvider::fetchLeaderboard");
ORVIK_LATEST_REQUEST_WINS("ExplorerStatsProvider::fetchRegionProgress");

// An empty nickname counts as none.
QString explorerDisplayName(const ExplorerLeaderboardEntry& entry) {
  if (entry.nickname && !entry.nickname->isEmpty()) return *entry.nickname;
  return entry.name + u' ' + entry.surname;
}

// The owner is compared at the start of each fetch. Without an owner reader both sides are none,
// so the generation stays as it is.
quint64 ExplorerStatsProvider::_followOwner() {
  const std::optional<DataOwner> now = _owner ? _owner() : std::nullopt;
  if (now != _keptFor) {
    _keptFor = now;
    ++_generation;
    _score.reset();
    _leaderboard.clear();
    _regionProgress.clear();
  }
  return _generation;
}

QCoro::Task<void> ExplorerStatsProvider::fetchScore() {
  QPointer<ExplorerStatsProvider> self(this);
  const quint64 generation = _followOwner();
  const LatestRequest::Ticket mine = _scoreLoads.start();
  std::optional<ExplorerScore> read;
  std::exception_ptr failure;
  try {
    const Json body = co_await _api->fetchExplorerScore();
    read = ExplorerScore::fromJson(body);
  } catch (const std::exception&) {
    // Kept rather than logged here, so that an outdated fetch leaves without a word about its
    // failure.
    failure = std::current_exception();
  }
  // `self` is tested first, since the other two conditions read members.
  if (!self || generation != _generation || !_scoreLoads.isLatest(mine)) co_return;
  if (failure) {
    explorer_stats_provider_detail::logFailure("fetchScore", failure);
    co_return;
  }
  _score = std::move(read);
  notifyListeners();
}

QCoro::Task<void> ExplorerStatsProvider::fetchLeaderboard() {
  QPointer<ExplorerStatsProvider> self(this);
  const quint64 generation = _followOwner();
  const LatestRequest::Ticket mine = _leaderboardLoads.start();
  QList<ExplorerLeaderboardEntry> read;
  std::exception_ptr failure;
  try {
    const QList<Json> rows = co_await _api->fetchExplorerLeaderboard();
    QStringList skipped;
    // Rows that cannot be used land in `skipped` with their reason, and the others are kept.
    read = explorerLeaderboardOf(rows, skipped);
    for (const QString& why : skipped) {
      qWarning().noquote() << QStringLiteral("[Explorer] fetchLeaderboard: řádek přeskočen: ") +
                                  why;
    }
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!self || generation != _generation || !_leaderboardLoads.isLatest(mine)) co_return;
  if (failure) {
    explorer_stats_provider_detail::logFailure("fetchLeaderboard", failure);
    co_return;
  }
  _leaderboard = std::move(read);
  notifyListeners();
}

QCoro::Task<void> ExplorerStatsProvider::fetchRegionProgress() {
  QPointer<ExplorerStatsProvider> self(this);
  const quint64 generation = _followOwner();
  const LatestRequest::Ticket mine = _regionLoads.start();
  QList<ExplorerRegionProgress> read;
  std::exception_ptr failure;
  try {
    const QList<Json> rows = co_await _api->fetchExplorerRegionsProgress();
    // There is no skipping here: if `fromJson` throws for one row, the whole answer is given up
    // and the earlier list stays.
    for (const Json& row : rows) read << ExplorerRegionProgress::fromJson(row);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!self || generation != _generation || !_regionLoads.isLatest(mine)) co_return;
  if (failure) {
    explorer_stats_provider_detail::logFailure("fetchRegionProgress", failure);
    co_return;
  }
  _regionProgress = std::move(read);
  notifyListeners();
}
