/*
 * Serves the competition of one level from a cache keyed by level name and asks the server for
 * what the cache lacks. A level change or a refresh first compares the owner, then ends in one
 * shared fetch. That fetch parses into locals and writes the cache, the error and the loading flag
 * only if the holder still lives, the generation is the one it started with and no later fetch was
 * started.
 */
#include "providers/explorer/explorer_competition_provider.h"

#include <QPointer>
#include <QStringList>

#include "services/api/api_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"

namespace explorer_competition_provider_detail {

void console(const QString& line) { qDebug().noquote() << QStringLiteral("[Competition] ") + line; }

// Serves the log only, yet runs inside the try of `_fetch` before the reply is cached, so an
// exception from here would turn a good reply into an error.
void describeFirstUnit(const CompetitionResponse& response) {
  if (response.units.isEmpty()) return;
  const CompUnit& unit = response.units.first();
  QStringList keys = unit.metrics.keys();
  keys.sort();
  const std::optional<Competitor> winner = unit.winner(QStringLiteral("steps"));
  console(QStringLiteral("first unit: shape=%1 name=%2 metrics=[%3] winner(steps)=%4")
              .arg(unit.shape, unit.sName.value_or(QStringLiteral("null")),
                   keys.join(QStringLiteral(", ")),
                   winner ? winner->name : QStringLiteral("null")));
}

}  // namespace explorer_competition_provider_detail

const CompetitionResponse* ExplorerCompetitionProvider::data() const {
  const auto it = _cache.constFind(_level);
  // The pointer leads into the hash, so it holds only until the cache next changes.
  return it == _cache.cend() ? nullptr : &*it;
}

// `_loading` is cleared here because the fetch this cuts off leaves at its generation check,
// before the line that would clear it.
void ExplorerCompetitionProvider::_followOwner() {
  const std::optional<DataOwner> now = _owner ? _owner() : std::nullopt;
  if (now == _cacheOwner) return;
  _cacheOwner = now;
  _cache.clear();
  _error.reset();
  _loading = false;
  ++_generation;
}

void ExplorerCompetitionProvider::clear() {
  _cacheOwner.reset();
  _cache.clear();
  _error.reset();
  _loading = false;
  ++_generation;
  notifyListeners();
}

QCoro::Task<void> ExplorerCompetitionProvider::setLevel(QString level) {
  _followOwner();
  // The current level without a cached reply goes on, so choosing it again after a failed fetch
  // tries once more.
  if (level == _level && _cache.contains(level)) co_return;
  _level = level;
  _error.reset();
  if (level == QStringLiteral("cell")) _metric = QStringLiteral("steps");
  notifyListeners();
  if (!_cache.contains(_level)) co_await _fetch();
}

void ExplorerCompetitionProvider::setMetric(const QString& metric) {
  if (metric == _metric) return;
  _metric = metric;
  notifyListeners();
}

QCoro::Task<void> ExplorerCompetitionProvider::refresh() {
  _followOwner();
  _cache.remove(_level);
  _error.reset();
  co_await _fetch();
}

QCoro::Task<void> ExplorerCompetitionProvider::_fetch() {
  namespace d = explorer_competition_provider_detail;
  QPointer<ExplorerCompetitionProvider> self(this);
  const quint64 generation = _generation;
  const LatestRequest::Ticket mine = _fetches.start();
  const QString level = _level;
  _loading = true;
  notifyListeners();
  d::console(QStringLiteral("_fetch level=") + level);
  std::optional<CompetitionResponse> parsed;
  bool absent = false;
  std::exception_ptr failure;
  try {
    const std::optional<int> limit =
        level == QStringLiteral("cell") ? std::optional<int>(kCellLimit) : std::nullopt;
    const std::optional<Json> raw = co_await _api->fetchExplorerCompetition(level, limit);
    // No reply is neither an error nor cached: `data` stays null and the next choice of the level
    // asks again.
    if (!raw) {
      d::console(QStringLiteral("raw was null!"));
      absent = true;
    } else {
      d::console(QStringLiteral("raw=") + ApiService::_shortDebugData(*raw));
      parsed = CompetitionResponse::fromJson(*raw);
      d::console(
          QStringLiteral("parsed level=%1 units=%2").arg(parsed->level).arg(parsed->units.size()));
      d::describeFirstUnit(*parsed);
    }
  } catch (const std::exception&) {
    // Kept until after the checks below, so the failure of an outdated fetch is not shown.
    failure = std::current_exception();
  }
  // A fetch of a level left meanwhile leaves the error and the end of loading to the latest one.
  if (!self || generation != _generation || !_fetches.isLatest(mine)) co_return;
  if (failure) {
    _error = describeError(failure);
    qDebug().noquote() << QStringLiteral("[Competition] ERROR: ") + exceptionText(failure)
                       << stackOf(failure);
  } else {
    // Filed under the level asked for, not `_level`: a switch to a cached level starts no new
    // fetch, so this one may end with another level current.
    if (!absent) _cache.insert(level, std::move(*parsed));
    _error.reset();
  }
  _loading = false;
  notifyListeners();
}
