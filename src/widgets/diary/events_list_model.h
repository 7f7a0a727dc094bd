#pragma once
// The events of the selected year, loaded from the server page by page, with the reaction counts
// of each loaded page; the model behind the events list.
//
// - One page load at a time. A refresh clears the list and starts again from page 1 at once,
//   also while a load runs: every load belongs to a generation, and an answer of an older one is
//   dropped, so an old page never lands in the new list.
// - When the first page of a generation fails, the list shows the local events of the year
//   instead (offline mode: newest first, undated last, no reactions, no more pages) until the
//   next refresh. A later page that fails keeps the list and waits: automatic loads (the end of
//   the list coming into view, layout) stay off until the user scrolls near the end or taps the
//   end row (`loadPage(true)`).
// - With an origin filter other than all, pages keep loading until a loaded event matches or the
//   pages run out.
// Rows: the loaded events that pass the filter, then, while more pages exist, one end row.

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/event.h"
#include "models/diary/event_origin_filter.h"
#include "models/diary/event_reactions.h"
#include "models/diary/paginated_events.h"
#include "utils/latest_request.h"
#include "widgets/common/row_list_model.h"

ORVIK_LATEST_REQUEST_WINS(kEventsListLoadPage, "EventsListModel::loadPage");

class EventsListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  struct Sources {
    std::function<QCoro::Task<PaginatedEvents>(int page, std::optional<int> year)> fetchPage;
    std::function<QCoro::Task<std::optional<ReactionCounts>>(qint64 eventId)> fetchReactions;
    std::function<QList<std::shared_ptr<Event>>(std::optional<int> year)> localEvents;
    std::function<std::optional<int>()> selectedYear;
  };

  explicit EventsListModel(Sources sources, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Automatic loads: only when no load runs, more pages exist, the list is online and no failed
  // page waits for the user.
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // Loads the next page unless one is loading, none is left or the list is offline. `byUser`
  // (a scroll or a tap) also retries after a failed page; an automatic load does not. Waits for
  // the load; never fails.
  QCoro::Task<void> loadPage(bool byUser = false);
  // Clears everything and loads page 1 of the current year; waits for that load.
  QCoro::Task<void> refresh();

  void setOriginFilter(EventOriginFilter filter);
  EventOriginFilter originFilter() const { return _filter; }

  bool isLoading() const { return _loading; }
  bool hasMorePages() const { return _hasMore; }
  bool isOffline() const { return _offline; }
  bool isWaitingAfterFailure() const { return _failedWaiting; }
  int nextPage() const { return _page; }
  const QList<std::shared_ptr<Event>>& events() const { return _events; }
  const QList<std::shared_ptr<Event>>& visibleEvents() const { return _visible; }
  std::optional<ReactionCounts> reactionCounts(qint64 eventId) const;
  // The event of a row; null for the end row.
  std::shared_ptr<Event> eventAt(int row) const;

 signals:
  // Loading, offline or the more-pages flag changed.
  void stateChanged();

 private:
  void _rebuildVisible();
  void _loadReactions(QList<std::shared_ptr<Event>> events, quint64 generation);
  QCoro::Task<void> _fetchReactions(qint64 eventId, quint64 generation);
  bool _filterNeedsEvents() const;
  void _loadMoreIfFilterNeedsEvents();
  void _endRowChanged();

  Sources _sources;
  QList<std::shared_ptr<Event>> _events;
  QList<std::shared_ptr<Event>> _visible;
  QHash<qint64, ReactionCounts> _reactions;
  EventOriginFilter _filter = EventOriginFilter::all;
  LatestRequest _pageLoads{kEventsListLoadPage};
  // Counts the refreshes: the reactions of an earlier list are dropped.
  quint64 _generation = 0;
  int _page = 1;
  bool _loading = false;
  bool _hasMore = true;
  bool _offline = false;
  bool _failedWaiting = false;
};

// A fixed list of events with the reaction counts gathered for them: the dashboard's recent
// events, painted by the same row delegate.
class EventRowsModel : public RowListModel<std::shared_ptr<Event>> {
  Q_OBJECT
 public:
  using RowListModel::RowListModel;
  void setReactionCounts(QHash<qint64, ReactionCounts> counts);
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  QHash<qint64, ReactionCounts> _reactions;
};
