#pragma once
// The noticeboard's entries, loaded from the server page by page: diary events and polls in the
// server's order, each entry with the state its card keeps while the feed lists it (note expanded,
// carousel page, comment input open, its draft, sending) and, for events, the reactions the feed
// fetched.
//
// - One page load at a time. A refresh clears the list and starts again from page 1 at once, also
//   while a load runs: every load belongs to a generation, and the answer of an older one is
//   dropped, so an old page never lands in the new list and page 1 is always asked for.
// - When the first page of a generation fails, the list shows the local events of the year
//   (newest first, undated last) in offline mode: no reactions, no more pages, until a refresh.
//   A later page that fails keeps the list and waits: automatic loads (the view's fetchMore, the
//   end of the list being laid out) stay off until the user scrolls or taps (`loadPage(true)`).
// - The origin filter only hides events (FeedOriginProxy); a change never reloads. While it is
//   not "all" and nothing is visible, pages load on until an entry shows or the pages end.
// Rows: every entry, then, while more pages are expected, one end row.

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/event_origin_filter.h"
#include "models/diary/event_reactions.h"
#include "models/diary/feed_item.h"
#include "models/diary/paginated_events.h"
#include "utils/latest_request.h"

class EventReactionsController;

// What an entry's card keeps while the entry is in the feed.
struct FeedCardState {
  bool noteExpanded = false;
  bool commentsExpanded = false;
  int carouselPage = 0;
  bool inputOpen = false;
  QString draft;
  bool sending = false;
  QString error;  // a comment that could not be stored, shown in red under the input
};

struct FeedEntry {
  explicit FeedEntry(FeedItem item);
  ~FeedEntry();
  FeedEntry(const FeedEntry&) = delete;
  FeedEntry& operator=(const FeedEntry&) = delete;

  FeedItem item;
  FeedCardState card;
  // The reactions the card last took from the feed; a different object (not value) drops the
  // card's own guess.
  std::shared_ptr<const ReactionData> takenReactions;
  // The event's taps in order (made by the card on its first tap); null for polls.
  std::unique_ptr<EventReactionsController> reactions;
  // Raised at every change of the entry, so cached card heights know they are stale.
  quint64 revision = 0;

  bool isEvent() const { return std::holds_alternative<EventFeedItem>(item); }
  // Null for a poll entry.
  std::shared_ptr<Event> event() const;
  std::shared_ptr<Poll> poll() const;
};

namespace feed_rows {
enum Role {
  EntryRole = Qt::UserRole + 1,  // std::shared_ptr<FeedEntry>; empty for the end row
  EndRowRole,                    // bool
  LoadingRole,                   // bool, on the end row
  RetryRole,                     // bool, on the end row: a page failed, a tap tries again
  // quintptr: the entry's address, 0 for the end row; cheap enough to ask for every row at
  // every layout (the shared pointer of EntryRole costs an allocation per ask).
  EntryKeyRole,
};
}  // namespace feed_rows

ORVIK_LATEST_REQUEST_WINS(kFeedLoadPage, "FeedModel::loadPage");

class FeedModel : public QAbstractListModel {
  Q_OBJECT
 public:
  struct Sources {
    std::function<QCoro::Task<PaginatedEvents>(int page, std::optional<int> year)> fetchPage;
    std::function<QCoro::Task<std::optional<ReactionData>>(qint64 eventId)> fetchReactions;
    std::function<QList<std::shared_ptr<Event>>(std::optional<int> year)> localEvents;
    std::function<std::optional<int>()> selectedYear;
  };

  explicit FeedModel(Sources sources, QObject* parent = nullptr);
  ~FeedModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Automatic loads: only when no load runs, more pages exist, the feed is online and no failed
  // page waits for the user.
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // Loads the next page unless one is loading, none is left or the feed is offline. `byUser`
  // (a scroll or a tap) also retries after a failed page. Waits for the load; never fails.
  QCoro::Task<void> loadPage(bool byUser = false);
  // Clears everything and loads page 1 of the selected year; waits for that load.
  QCoro::Task<void> refresh();

  void setOriginFilter(EventOriginFilter filter);
  EventOriginFilter originFilter() const { return _filter; }
  bool accepts(const FeedEntry& entry) const;
  // Entries the filter lets through.
  int visibleCount() const;
  // Whether the filter lets any entry through: stops at the first (a long feed is asked often).
  bool hasVisible() const;

  bool isLoading() const { return _loading; }
  bool hasMorePages() const { return _hasMore; }
  bool isOffline() const { return _offline; }
  bool isWaitingAfterFailure() const { return _failedWaiting; }
  int nextPage() const { return _page; }
  const QString& errorText() const { return _error; }
  const QList<std::shared_ptr<FeedEntry>>& entries() const { return _entries; }
  std::shared_ptr<FeedEntry> entryAt(int row) const;
  bool contains(const FeedEntry* entry) const;

  // Entries are found by kind and id: an event and a poll with the same id are told apart.
  int rowOfEvent(qint64 id) const;
  int rowOfPoll(qint64 id) const;

  // The reactions fetched or last settled for an event; null when none.
  std::shared_ptr<const ReactionData> reactionsOf(qint64 eventId) const;
  // Stores the reactions of an event (a new object) and repaints its entries.
  void setReactions(qint64 eventId, const ReactionData& reactions);
  // Puts `event` into the first event entry of its id (its card state stays); nothing without one.
  void replaceEvent(const Event& event);
  // Puts `item` into the first poll entry of its poll's id; nothing without one.
  void replacePoll(const PollFeedItem& item);
  // Removes every poll entry of `pollId`.
  void removePoll(qint64 pollId);
  // The entry's card state changed: raises its revision and repaints it.
  void entryChanged(const FeedEntry* entry);

 signals:
  // Loading, offline, the error text or the more-pages flag changed.
  void stateChanged();
  void originFilterChanged();

 private:
  void _loadReactions(const QList<std::shared_ptr<Event>>& events, quint64 generation);
  QCoro::Task<void> _fetchReactions(qint64 eventId, quint64 generation);
  void _loadMoreIfFilterNeedsItems();
  void _endRowChanged();
  void _rowsOfEventChanged(qint64 eventId);

  Sources _sources;
  QList<std::shared_ptr<FeedEntry>> _entries;
  QHash<qint64, std::shared_ptr<const ReactionData>> _reactions;
  QSet<qint64> _reactionsInFlight;
  EventOriginFilter _filter = EventOriginFilter::all;
  LatestRequest _pageLoads{kFeedLoadPage};
  // Counts the refreshes: the reactions of an earlier list are dropped.
  quint64 _generation = 0;
  int _page = 1;
  bool _loading = false;
  bool _hasMore = true;
  bool _offline = false;
  bool _failedWaiting = false;
  QString _error;
};

// The rows of a FeedModel that its origin filter lets through: every poll, the events of the
// filter's origin and the end row.
class FeedOriginProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  // Follows the feed's filter.
  explicit FeedOriginProxy(FeedModel* feed, QObject* parent = nullptr);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  FeedModel* _feed;
};
