/*
 * Turns paged server answers into list rows. loadPage appends an answer to _events and the part
 * passing the filter to _visible, then _loadReactions starts one request per event, whose counts
 * repaint their row when they arrive. rowCount is derived from _visible and _hasMore, so these two
 * change between the begin and end calls that announce it to the view. After a co_await the model
 * may be gone or refreshed, so each result is checked against a QPointer and a ticket or
 * generation before it touches members.
 */
#include "widgets/diary/events_list_model.h"

#include <QPointer>
#include <QTimer>
#include <exception>

#include "services/diary/event_filters.h"
#include "utils/spawn.h"
#include "widgets/diary/event_row_delegate.h"

EventsListModel::EventsListModel(Sources sources, QObject* parent)
    : QAbstractListModel(parent), _sources(std::move(sources)) {}

int EventsListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // With 20 visible events and more pages to come this gives 21 rows, and row 20, the first past
  // _visible, is the end row.
  return int(_visible.size()) + (_hasMore ? 1 : 0);
}

std::shared_ptr<Event> EventsListModel::eventAt(int row) const {
  if (row < 0 || row >= _visible.size()) return nullptr;
  return _visible[row];
}

QVariant EventsListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const bool endRow = index.row() >= _visible.size();
  switch (role) {
    case event_rows::EndRowRole:
      return endRow;
    case event_rows::LoadingRole:
      return endRow && _loading;
    case event_rows::RetryRole:
      return endRow && _failedWaiting && !_loading;
    case event_rows::EventRole:
      return endRow ? QVariant() : QVariant::fromValue(_visible[index.row()]);
    case event_rows::ReactionLineRole: {
      if (endRow) return QString();
      // Dereferenced without a check because both places that fill _visible skip null events.
      const auto it = _reactions.constFind(_visible[index.row()]->nId);
      return it == _reactions.constEnd() ? QString() : buildReactionLine(*it);
    }
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole:
      if (endRow) return QString();
      return QStringLiteral("#") + QString::number(_visible[index.row()]->nId) + u' ' +
             _visible[index.row()]->sNote.value_or(QString());
    default:
      return {};
  }
}

bool EventsListModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !_loading && _hasMore && !_offline && !_failedWaiting;
}

void EventsListModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  spawn(loadPage(false), QStringLiteral("EventsListModel.fetchMore"));
}

std::optional<ReactionCounts> EventsListModel::reactionCounts(qint64 eventId) const {
  const auto it = _reactions.constFind(eventId);
  if (it == _reactions.constEnd()) return std::nullopt;
  return *it;
}

void EventsListModel::_endRowChanged() {
  // The end row exists only while _hasMore is set; without it index _visible.size() would lie past
  // the last row, so just the signal is sent.
  if (_hasMore) {
    const QModelIndex end = index(int(_visible.size()));
    emit dataChanged(end, end);
  }
  emit stateChanged();
}

QCoro::Task<void> EventsListModel::loadPage(bool byUser) {
  if (_loading || !_hasMore || _offline) co_return;
  if (_failedWaiting && !byUser) co_return;
  QPointer<EventsListModel> self(this);
  _failedWaiting = false;
  // Set before the first co_await, so a second call made while the request runs returns at the
  // guard above.
  _loading = true;
  _endRowChanged();
  // The page, the generation and the year are copied before waiting, because a refresh may change
  // the members meanwhile.
  const LatestRequest::Ticket mine = _pageLoads.start();
  const quint64 generation = _generation;
  const int page = _page;
  const std::optional<int> year = _sources.selectedYear ? _sources.selectedYear() : std::nullopt;
  std::optional<PaginatedEvents> loaded;
  // An improper answer and a thrown std::exception both leave `loaded` empty and so share the
  // failure path below.
  try {
    QCoro::Task<PaginatedEvents> fetching = _sources.fetchPage(page, year);
    PaginatedEvents result = co_await std::move(fetching);
    // An answer that was no proper page cannot tell whether more pages follow.
    if (result.proper) loaded = std::move(result);
  } catch (const std::exception&) {
    loaded.reset();
  }
  // `self` is tested first, as _pageLoads is a member. A superseded load leaves _loading alone:
  // the flag now belongs to the load that the refresh started.
  if (!self || !_pageLoads.isLatest(mine)) co_return;  // a refresh came in between
  if (loaded) {
    // Rows are inserted before the end row, so a long list is never reset for one more page.
    QList<std::shared_ptr<Event>> matching;
    for (const auto& event : loaded->events) {
      if (event && EventOriginFilterX::matches(_filter, *event)) matching.append(event);
    }
    const int before = int(_visible.size());
    // The whole page is kept, filtered-out events included, so a later filter change can rebuild
    // the rows without a request.
    _events.append(loaded->events);
    _page = page + 1;
    // The page number and the flag are settled before the rows are announced, so a view that
    // reacts to the insertion with fetchMore asks for the following page.
    _loading = false;
    if (!matching.isEmpty()) {
      // The range is inclusive: 5 matches after 20 rows are rows 20 to 24, and the end row moves
      // to 25. An empty range is not valid here, hence the check.
      beginInsertRows({}, before, before + int(matching.size()) - 1);
      _visible.append(matching);
      endInsertRows();
    }
    if (!loaded->pagination.hasNext) {
      const int endRow = int(_visible.size());
      beginRemoveRows({}, endRow, endRow);
      _hasMore = false;
      endRemoveRows();
    } else {
      // The end row stays but was last painted as loading, so it is painted again.
      const QModelIndex end = index(int(_visible.size()));
      emit dataChanged(end, end);
    }
    emit stateChanged();
    // Events hidden by the filter get their reactions too, so the counts are there once the filter
    // shows them.
    _loadReactions(loaded->events, generation);
    _loadMoreIfFilterNeedsEvents();
    co_return;
  }
  if (page == 1) {
    // The first page of this generation is out of reach: the local copy instead.
    beginResetModel();
    const QList<std::shared_ptr<Event>> local =
        _sources.localEvents ? _sources.localEvents(year) : QList<std::shared_ptr<Event>>{};
    // _events is still empty: _page stays 1 until a first page succeeds, and the offline flag set
    // below blocks further loads until a refresh.
    _events.append(sortEventsForOfflineFallback(local));
    _hasMore = false;
    _offline = true;
    _loading = false;
    _rebuildVisible();
    endResetModel();
    emit stateChanged();
    co_return;
  }
  _loading = false;
  _failedWaiting = true;
  _endRowChanged();
}

QCoro::Task<void> EventsListModel::refresh() {
  // The new generation drops reactions still under way, and supersedeAll does the same for page
  // loads. _loading must be cleared below as well, or the loadPage at the end would return at
  // once.
  ++_generation;
  _pageLoads.supersedeAll();
  beginResetModel();
  _events.clear();
  _visible.clear();
  _reactions.clear();
  _page = 1;
  _hasMore = true;
  _offline = false;
  _loading = false;
  _failedWaiting = false;
  endResetModel();
  emit stateChanged();
  co_await loadPage(true);
}

void EventsListModel::setOriginFilter(EventOriginFilter filter) {
  if (filter == _filter) return;
  beginResetModel();
  _filter = filter;
  _rebuildVisible();
  endResetModel();
  emit stateChanged();
  _loadMoreIfFilterNeedsEvents();
}

void EventsListModel::_rebuildVisible() {
  _visible.clear();
  for (const auto& event : _events) {
    if (event && EventOriginFilterX::matches(_filter, *event)) _visible.append(event);
  }
}

void EventsListModel::_loadReactions(QList<std::shared_ptr<Event>> events, quint64 generation) {
  if (_offline || !_sources.fetchReactions) return;
  for (const auto& event : events) {
    if (event) {
      spawn(_fetchReactions(event->nId, generation), QStringLiteral("EventsListModel.reactions"),
            ErrorKind::caught);
    }
  }
}

QCoro::Task<void> EventsListModel::_fetchReactions(qint64 eventId, quint64 generation) {
  QPointer<EventsListModel> self(this);
  QCoro::Task<std::optional<ReactionCounts>> fetching = _sources.fetchReactions(eventId);
  const std::optional<ReactionCounts> counts = co_await std::move(fetching);
  // Empty counts are not stored, so reactionCounts gives nullopt for them just as for an unknown
  // event.
  if (!self || generation != _generation || !counts || counts->isEmpty()) co_return;
  _reactions.insert(eventId, *counts);
  // The row is searched for now because a filter change may have moved or hidden it during the
  // request; an id that appears twice repaints both rows.
  for (int row = 0; row < _visible.size(); ++row) {
    if (_visible[row]->nId == eventId) emit dataChanged(index(row), index(row));
  }
}

bool EventsListModel::_filterNeedsEvents() const {
  // A failed page is not tested here; loadPage(false) returns on it by itself. A page without a
  // match calls the check again, which keeps the loading going.
  return _filter != EventOriginFilter::all && !_loading && _hasMore && !_offline &&
         _visible.isEmpty();
}

void EventsListModel::_loadMoreIfFilterNeedsEvents() {
  if (!_filterNeedsEvents()) return;
  // Right after the current work, so the rows just shown are laid out first; asked again then, so
  // two checks in one turn load one page.
  QPointer<EventsListModel> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->_filterNeedsEvents()) {
      spawn(self->loadPage(false), QStringLiteral("EventsListModel.filterLoad"));
    }
  });
}

void EventRowsModel::setReactionCounts(QHash<qint64, ReactionCounts> counts) {
  _reactions = std::move(counts);
  // An empty list has no last row: the range would run from 0 to -1.
  if (!rows().isEmpty()) emit dataChanged(index(0), index(int(rows().size()) - 1));
}

QVariant EventRowsModel::data(const QModelIndex& index, int role) const {
  const std::shared_ptr<Event>* found = rowOf(index);
  if (!found) return {};
  const std::shared_ptr<Event>& event = *found;
  switch (role) {
    case event_rows::EventRole:
      return QVariant::fromValue(event);
    case event_rows::ReactionLineRole: {
      // Unlike in EventsListModel, a row may hold a null event here; it reads as having no
      // reactions.
      const auto it = event ? _reactions.constFind(event->nId) : _reactions.constEnd();
      return it == _reactions.constEnd() ? QString() : buildReactionLine(*it);
    }
    case event_rows::EndRowRole:
    case event_rows::LoadingRole:
    case event_rows::RetryRole:
      // There is no end row in this list, but the shared delegate's roles still get a definite
      // answer.
      return false;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return event ? QStringLiteral("#") + QString::number(event->nId) : QString();
    default:
      return {};
  }
}
