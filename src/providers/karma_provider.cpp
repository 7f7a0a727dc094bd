/*
 * Loads karma from the server into memory and tells listeners when the state they read has
 * changed. The leaderboard and the dashboard are single values, each guarded by its own request
 * ticket, while the three person loads share one template that fills a cache by person and year.
 * Each load suspends at the server call, so on resuming it checks that the provider still exists
 * and that its ticket or session is current before it touches a member. clear() makes those checks
 * fail for loads under way.
 */
#include "providers/karma_provider.h"

#include <QPointer>
#include <exception>

#include "services/api/api_service.h"
#include "utils/error_utils.h"

KarmaProvider::KarmaProvider(ApiService* api, QObject* parent) : ServerStateHolder(api, parent) {}

// A missing year becomes 0, so a load and a lookup without a year meet at the same entry; a year
// passed as 0 gives that key too.
QString KarmaProvider::cacheKey(qint64 personId, std::optional<int> year) {
  return QString::number(personId) + u'_' + QString::number(year.value_or(0));
}

QCoro::Task<void> KarmaProvider::fetchLeaderboard(std::optional<int> year) {
  QPointer<KarmaProvider> self(this);
  const LatestRequest::Ticket request = _leaderboardLoads.start();
  _isLoading = true;
  _error.reset();
  notifyListeners();
  std::optional<QList<KarmaLeaderboardEntry>> entries;
  std::optional<QString> failure;
  try {
    entries = co_await _api->fetchKarmaLeaderboard(year);
  } catch (const std::exception& error) {
    // Kept in a local until the ticket check, so an overtaken request cannot put its error over
    // the newer one's state.
    failure = describeError(error);
  }
  // A later request (or a sign-out) took over: its answer is the one to show.
  if (!self || !_leaderboardLoads.isLatest(request)) co_return;
  // After a failure `entries` is empty and the earlier list stays, shown beside the error.
  if (entries) _leaderboard = std::move(*entries);
  _error = failure;
  _isLoading = false;
  notifyListeners();
}

QCoro::Task<void> KarmaProvider::fetchDashboard(std::optional<int> year) {
  QPointer<KarmaProvider> self(this);
  const LatestRequest::Ticket request = _dashboardLoads.start();
  _isDashboardLoading = true;
  notifyListeners();
  bool read = false;
  std::optional<KarmaDashboardData> data;
  try {
    data = co_await _api->fetchKarmaDashboard(year);
    read = true;
  } catch (const std::exception&) {
    // A failed load or an unreadable answer keeps what the card shows (a sync that fails while the
    // server is away must not take the day's card off the dashboard); the card has no place for
    // a message. Only the server's own "none" (404) hides it.
  }
  if (!self || !_dashboardLoads.isLatest(request)) co_return;
  // An answer of none is assigned too and empties the card; a failed load leaves `read` false and
  // skips this.
  if (read) _dashboardData = std::move(data);
  _isDashboardLoading = false;
  notifyListeners();
}

template <class Record>
QCoro::Task<std::optional<Record>> KarmaProvider::_fetchPerson(
    QCoro::Task<std::optional<Record>> request, QHash<QString, Record> KarmaProvider::*cache,
    QString key) {
  QPointer<KarmaProvider> self(this);
  // Taken before the wait and compared after it: a record asked for before clear() is neither
  // cached nor returned. Person loads need no ticket, since overlapping ones for different keys
  // may all be kept.
  const quint64 session = _session;
  std::optional<Record> record;
  try {
    record = co_await std::move(request);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  if (!self || session != _session) co_return std::nullopt;
  if (!record) co_return std::nullopt;
  (this->*cache).insert(key, *record);
  notifyListeners();
  co_return record;
}

QCoro::Task<std::optional<KarmaPersonDetail>> KarmaProvider::fetchPersonDetail(
    qint64 personId, std::optional<int> year) {
  co_return co_await _fetchPerson(_api->fetchKarmaPersonDetail(personId, year),
                                  &KarmaProvider::_detailCache, cacheKey(personId, year));
}

QCoro::Task<std::optional<KarmaHistory>> KarmaProvider::fetchHistory(qint64 personId,
                                                                     std::optional<int> year) {
  co_return co_await _fetchPerson(_api->fetchKarmaHistory(personId, year),
                                  &KarmaProvider::_historyCache, cacheKey(personId, year));
}

QCoro::Task<std::optional<KarmaGivenData>> KarmaProvider::fetchGiven(qint64 personId,
                                                                     std::optional<int> year) {
  co_return co_await _fetchPerson(_api->fetchKarmaGiven(personId, year),
                                  &KarmaProvider::_givenCache, cacheKey(personId, year));
}

namespace {
template <class Record>
std::optional<Record> cachedKarma(const QHash<QString, Record>& cache, const QString& key) {
  // One lookup serves both the test and the value, and the caller gets a copy that a later insert
  // or clear() cannot change.
  const auto found = cache.constFind(key);
  if (found == cache.constEnd()) return std::nullopt;
  return *found;
}
}  // namespace

std::optional<KarmaPersonDetail> KarmaProvider::getCachedDetail(qint64 personId,
                                                                std::optional<int> year) const {
  return cachedKarma(_detailCache, cacheKey(personId, year));
}

std::optional<KarmaHistory> KarmaProvider::getCachedHistory(qint64 personId,
                                                            std::optional<int> year) const {
  return cachedKarma(_historyCache, cacheKey(personId, year));
}

std::optional<KarmaGivenData> KarmaProvider::getCachedGiven(qint64 personId,
                                                            std::optional<int> year) const {
  return cachedKarma(_givenCache, cacheKey(personId, year));
}

void KarmaProvider::clear() {
  ++_session;
  _leaderboardLoads.supersedeAll();
  _dashboardLoads.supersedeAll();
  _leaderboard.clear();
  // The flags are reset here because a superseded load returns before its own reset and would
  // leave them true.
  _isLoading = false;
  _error.reset();
  _dashboardData.reset();
  _isDashboardLoading = false;
  _detailCache.clear();
  _historyCache.clear();
  _givenCache.clear();
  notifyListeners();
}
