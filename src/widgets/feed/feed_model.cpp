/*
 * Holds the feed as a flat list of entries plus a trailing end row, and fills it one page at a
 * time. `loadPage` appends the items of a page, starts a reactions request per event and, when the
 * filter hides everything, schedules a further page. Two guards sort out late answers: a ticket
 * from `_pageLoads` for pages and `_generation` for reactions; `refresh` invalidates both before
 * it loads again. The row count depends on both `_entries` and `_hasMore`, so either may change
 * only between the matching begin and end calls. A change inside an entry raises its revision
 * first and then emits `dataChanged`. The proxy at the end asks the model which rows the filter
 * accepts.
 */
#include "widgets/feed/feed_model.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "services/diary/event_filters.h"
#include "services/diary/event_reactions_controller.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"

// Lets `data` hand out the shared pointer inside a QVariant for `EntryRole`.
Q_DECLARE_METATYPE(std::shared_ptr<FeedEntry>)

FeedEntry::FeedEntry(FeedItem item) : item(std::move(item)) {}
// Defined here because the `unique_ptr` member needs the complete `EventReactionsController`,
// which the header only forward declares.
FeedEntry::~FeedEntry() = default;

std::shared_ptr<Event> FeedEntry::event() const {
  const auto* e = std::get_if<EventFeedItem>(&item);
  return e ? e->event : nullptr;
}

std::shared_ptr<Poll> FeedEntry::poll() const {
  const auto* p = std::get_if<PollFeedItem>(&item);
  return p ? p->poll : nullptr;
}

FeedModel::FeedModel(Sources sources, QObject* parent)
    : QAbstractListModel(parent), _sources(std::move(sources)) {}

FeedModel::~FeedModel() = default;

// With 20 entries and more pages expected this gives 21; an empty list that still expects pages
// has 1 row, the end row.
int FeedModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return int(_entries.size()) + (_hasMore ? 1 : 0);
}

// The end row lies one past the last entry and so yields null, which `FeedOriginProxy` relies on.
std::shared_ptr<FeedEntry> FeedModel::entryAt(int row) const {
  if (row < 0 || row >= _entries.size()) return nullptr;
  return _entries[row];
}

bool FeedModel::contains(const FeedEntry* entry) const {
  for (const auto& e : _entries) {
    if (e.get() == entry) return true;
  }
  return false;
}

QVariant FeedModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const bool endRow = index.row() >= _entries.size();
  switch (role) {
    case feed_rows::EndRowRole:
      return endRow;
    case feed_rows::LoadingRole:
      return endRow && _loading;
    case feed_rows::RetryRole:
      return endRow && _failedWaiting && !_loading;
    case feed_rows::EntryRole:
      return endRow ? QVariant() : QVariant::fromValue(_entries[index.row()]);
    case feed_rows::EntryKeyRole:
      return endRow ? quintptr(0) : reinterpret_cast<quintptr>(_entries[index.row()].get());
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole: {
      if (endRow) return QString();
      const FeedEntry& entry = *_entries[index.row()];
      if (const auto event = entry.event()) return event->sNote.value_or(QString());
      return entry.poll()->sQuestion;
    }
    default:
      return {};
  }
}

bool FeedModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !_loading && _hasMore && !_offline && !_failedWaiting;
}

void FeedModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  spawn(loadPage(false), QStringLiteral("FeedModel.fetchMore"));
}

bool FeedModel::accepts(const FeedEntry& entry) const {
  const auto event = entry.event();
  return !event || EventOriginFilterX::matches(_filter, *event);
}

int FeedModel::visibleCount() const {
  int count = 0;
  for (const auto& entry : _entries) count += accepts(*entry) ? 1 : 0;
  return count;
}

bool FeedModel::hasVisible() const {
  return std::any_of(_entries.cbegin(), _entries.cend(),
                     [this](const std::shared_ptr<FeedEntry>& entry) { return accepts(*entry); });
}

// Without more pages there is no end row to repaint, but listeners still hear of the new state.
void FeedModel::_endRowChanged() {
  if (_hasMore) {
    const QModelIndex end = index(int(_entries.size()));
    emit dataChanged(end, end);
  }
  emit stateChanged();
}

// The flags are set before the first suspension, so a second call made while the answer is awaited
// returns at once.
QCoro::Task<void> FeedModel::loadPage(bool byUser) {
  if (_loading || !_hasMore || _offline) co_return;
  if (_failedWaiting && !byUser) co_return;
  QPointer<FeedModel> self(this);
  _failedWaiting = false;
  _loading = true;
  _error.clear();
  _endRowChanged();
  const LatestRequest::Ticket mine = _pageLoads.start();
  const quint64 generation = _generation;
  const int page = _page;
  const std::optional<int> year = _sources.selectedYear ? _sources.selectedYear() : std::nullopt;
  std::optional<PaginatedEvents> loaded;
  QString failure;
  // Both the call and the wait are inside the try, so a source that throws before it returns a
  // task is handled like a failed request.
  try {
    QCoro::Task<PaginatedEvents> fetching = _sources.fetchPage(page, year);
    loaded = co_await std::move(fetching);
  } catch (const std::exception& e) {
    failure = describeError(e);
  }
  // The flags stay untouched here: `refresh` has already reset them, and by now they may describe
  // the newer load.
  if (!self || !_pageLoads.isLatest(mine)) co_return;  // closed, or a refresh came in between
  if (loaded) {
    // A server answer other than a proper page ends the feed here, with nothing appended.
    const bool hasNext = loaded->proper && loaded->pagination.hasNext;
    const int before = int(_entries.size());
    // Qt does not allow an empty insert range, hence the check. With 20 entries and 10 new items,
    // rows 20 to 29 are inserted and the end row moves from 20 to 30.
    if (!loaded->feedItems.isEmpty()) {
      beginInsertRows({}, before, before + int(loaded->feedItems.size()) - 1);
      for (const FeedItem& item : loaded->feedItems) {
        _entries.append(std::make_shared<FeedEntry>(item));
      }
      endInsertRows();
    }
    // Advances only on success, so a retry after a failure asks for the same page again.
    _page = page + 1;
    _loading = false;
    // `_hasMore` falls between begin and end because `rowCount` reads it: with 30 entries, row 30
    // goes and the count drops from 31 to 30.
    if (!hasNext) {
      const int endRow = int(_entries.size());
      beginRemoveRows({}, endRow, endRow);
      _hasMore = false;
      endRemoveRows();
    }
    _endRowChanged();
    _loadReactions(loaded->events, generation);
    _loadMoreIfFilterNeedsItems();
    co_return;
  }
  // The empty list decides, not the page number: if page 1 brought no items and page 2 fails, the
  // local events are used as well.
  if (_entries.isEmpty()) {
    // Nothing shown yet and the server out of reach: the local copy of the year instead.
    const QList<std::shared_ptr<Event>> local =
        _sources.localEvents ? _sources.localEvents(year) : QList<std::shared_ptr<Event>>{};
    beginResetModel();
    for (const auto& event : sortEventsForOfflineFallback(local)) {
      if (event) _entries.append(std::make_shared<FeedEntry>(EventFeedItem{event}));
    }
    _hasMore = false;
    _offline = true;
    _loading = false;
    _error = failure;
    endResetModel();
    emit stateChanged();
    co_return;
  }
  _error = failure;
  _loading = false;
  _failedWaiting = true;
  _endRowChanged();
}

// `_loading` must be cleared here, since the superseded load returns without doing so and
// `loadPage` would otherwise refuse to start. The origin filter is kept.
QCoro::Task<void> FeedModel::refresh() {
  ++_generation;
  _pageLoads.supersedeAll();
  beginResetModel();
  _entries.clear();
  _reactions.clear();
  _reactionsInFlight.clear();
  _page = 1;
  _hasMore = true;
  _offline = false;
  _loading = false;
  _failedWaiting = false;
  _error.clear();
  endResetModel();
  emit stateChanged();
  co_await loadPage(true);
}

void FeedModel::setOriginFilter(EventOriginFilter filter) {
  if (filter == _filter) return;
  _filter = filter;
  emit originFilterChanged();
  emit stateChanged();
  _loadMoreIfFilterNeedsItems();
}

// Each finished page comes back here, so loading repeats page by page until an entry passes the
// filter or one of these flags stops it.
void FeedModel::_loadMoreIfFilterNeedsItems() {
  if (_filter == EventOriginFilter::all || _loading || !_hasMore || _offline || _failedWaiting)
    return;
  if (hasVisible()) return;
  // A task of its own, not inside the answer that is being handled.
  QTimer::singleShot(0, this, [this] {
    // Checked again because the filter or the list may have changed before the timer fired;
    // `loadPage` checks the loading flags itself.
    if (_filter == EventOriginFilter::all || hasVisible()) return;
    spawn(loadPage(false), QStringLiteral("FeedModel.filterTopUp"));
  });
}

// An id is skipped only while its request runs; an event listed again on a later page, after its
// answer came, is fetched anew.
void FeedModel::_loadReactions(const QList<std::shared_ptr<Event>>& events, quint64 generation) {
  if (_offline || !_sources.fetchReactions) return;
  for (const auto& event : events) {
    if (!event || _reactionsInFlight.contains(event->nId)) continue;
    _reactionsInFlight.insert(event->nId);
    spawn(_fetchReactions(event->nId, generation), QStringLiteral("FeedModel.reactions"),
          ErrorKind::caught);
  }
}

QCoro::Task<void> FeedModel::_fetchReactions(qint64 eventId, quint64 generation) {
  QPointer<FeedModel> self(this);
  QCoro::Task<std::optional<ReactionData>> fetching = _sources.fetchReactions(eventId);
  const std::optional<ReactionData> answer = co_await std::move(fetching);
  // A stale answer must not remove its id: `refresh` emptied the set, and the id may be in it
  // again for the new list's request.
  if (!self || generation != _generation) co_return;
  _reactionsInFlight.remove(eventId);
  if (answer) setReactions(eventId, *answer);
}

std::shared_ptr<const ReactionData> FeedModel::reactionsOf(qint64 eventId) const {
  return _reactions.value(eventId);
}

void FeedModel::setReactions(qint64 eventId, const ReactionData& reactions) {
  _reactions.insert(eventId, std::make_shared<const ReactionData>(reactions));
  _rowsOfEventChanged(eventId);
}

// Goes through the whole list, as an event may be listed more than once.
void FeedModel::_rowsOfEventChanged(qint64 eventId) {
  for (int row = 0; row < _entries.size(); ++row) {
    const auto event = _entries[row]->event();
    if (event && event->nId == eventId) {
      ++_entries[row]->revision;
      emit dataChanged(index(row), index(row));
    }
  }
}

int FeedModel::rowOfEvent(qint64 id) const {
  for (int row = 0; row < _entries.size(); ++row) {
    const auto event = _entries[row]->event();
    if (event && event->nId == id) return row;
  }
  return -1;
}

int FeedModel::rowOfPoll(qint64 id) const {
  for (int row = 0; row < _entries.size(); ++row) {
    const auto poll = _entries[row]->poll();
    if (poll && poll->nId == id) return row;
  }
  return -1;
}

// The entry object itself stays, and with it its address in `EntryKeyRole`; it gets its own copy
// of `event`, while holders of the former pointer keep the former object.
void FeedModel::replaceEvent(const Event& event) {
  const int row = rowOfEvent(event.nId);
  if (row < 0) return;
  FeedEntry& entry = *_entries[row];
  entry.item = EventFeedItem{std::make_shared<Event>(event)};
  ++entry.revision;
  emit dataChanged(index(row), index(row));
}

void FeedModel::replacePoll(const PollFeedItem& item) {
  if (!item.poll) return;
  const int row = rowOfPoll(item.poll->nId);
  if (row < 0) return;
  FeedEntry& entry = *_entries[row];
  entry.item = item;
  ++entry.revision;
  emit dataChanged(index(row), index(row));
}

void FeedModel::removePoll(qint64 pollId) {
  // Runs backwards so a removal does not shift rows still to be checked: with matches at 2 and 5,
  // row 5 goes first and 2 stays valid.
  for (int row = int(_entries.size()) - 1; row >= 0; --row) {
    const auto poll = _entries[row]->poll();
    if (!poll || poll->nId != pollId) continue;
    beginRemoveRows({}, row, row);
    _entries.removeAt(row);
    endRemoveRows();
  }
  emit stateChanged();
}

// Compares addresses only, so an entry that has left the list matches nothing and no signal is
// sent.
void FeedModel::entryChanged(const FeedEntry* entry) {
  for (int row = 0; row < _entries.size(); ++row) {
    if (_entries[row].get() != entry) continue;
    ++_entries[row]->revision;
    emit dataChanged(index(row), index(row));
    return;
  }
}

FeedOriginProxy::FeedOriginProxy(FeedModel* feed, QObject* parent)
    : QSortFilterProxyModel(parent), _feed(feed) {
  setSourceModel(feed);
  // With this off, a `dataChanged` does not run the filter again; a new origin filter does so
  // through `invalidateFilter`.
  setDynamicSortFilter(false);
  connect(feed, &FeedModel::originFilterChanged, this, [this] { invalidateFilter(); });
}

bool FeedOriginProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  const auto entry = _feed->entryAt(sourceRow);
  // A null entry is the end row. It passes under every filter, so loading and retry stay visible
  // even when all events are hidden.
  return !entry || _feed->accepts(*entry);
}
