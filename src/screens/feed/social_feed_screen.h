#pragma once
// The noticeboard ("Nástěnka"): diary events and polls in the server's order, page after page
// while the user scrolls, each event as a FeedEventCard with its reactions and comments and each
// poll as a FeedPollCard. An origin filter (kept in the settings) hides events without reloading,
// auto refresh (off at every visit) reloads every 60 seconds, and without the server at the start
// the year's local events are shown ("Nästěnka (offline)").
//
// The list is a FeedModel behind a FeedOriginProxy in a GrowingListView, painted by a
// FeedCardDelegate; the interactive cards exist only for the rows near the viewport, and a card
// whose height changed without its entry changing has its row measured again.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "widgets/feed/feed_event_card.h"
#include "widgets/feed/feed_model.h"
#include "widgets/polls/feed_poll_card.h"

class ChangeNotifier;
class EventOriginFilterMenu;
class FeedCardDelegate;
class GrowingListView;
class OfflineWidget;
class ProgressRing;
class PullToRefresh;
class QAbstractButton;
class QLabel;
class QToolButton;
class SocialFeedAutoRefreshController;
class SpeedDial;

class SocialFeedScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    FeedModel::Sources model;
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    // Notifies when the selected year or the stored filter may have changed.
    ChangeNotifier* settings = nullptr;
    std::function<EventOriginFilter()> storedFilter;
    std::function<void(EventOriginFilter)> storeFilter;
    std::function<bool()> isManager;
    // Given to every event card; the screen adds the token, its own checks and messages.
    FeedCardServices cards;
    FeedPollCard::Services polls;
    // Opens the event's detail and completes with whether it answered true (deleted it).
    std::function<QCoro::Task<bool>(std::shared_ptr<Event>)> openDetail;
    // Opens the poll form and completes with whether a poll was saved.
    std::function<QCoro::Task<bool>()> openPollCreate;
    std::function<void()> openAddEvent;
    static Services fromRegistry();
  };

  explicit SocialFeedScreen(Services services, QWidget* parent = nullptr);
  ~SocialFeedScreen() override;

  FeedModel* model() const { return _model; }
  FeedOriginProxy* proxy() const { return _proxy; }
  GrowingListView* listView() const { return _list; }
  SocialFeedAutoRefreshController* autoRefresh() const { return _autoRefresh; }
  QString title() const;
  // What the list area shows: "loading", "offline", "list" or "empty".
  QString areaState() const;
  QString emptyText() const;
  QToolButton* autoRefreshButton() const { return _autoButton; }
  QToolButton* refreshButton() const { return _refreshButton; }
  QToolButton* scrollTopButton() const { return _topButton; }
  QAbstractButton* menuButton() const { return _menuButton; }
  QAbstractButton* addPollButton() const { return _addPoll; }
  QAbstractButton* addEventButton() const { return _addEvent; }
  SpeedDial* actionDial() const { return _actionDial; }
  EventOriginFilterMenu* filterMenu() const { return _filterMenu; }
  // The interactive card over a proxy row, or null.
  QWidget* cardAt(int row) const;

  QCoro::Task<void> refresh();
  void setOriginFilter(EventOriginFilter filter);
  void setAutoRefreshEnabled(bool enabled);
  void setActionMenuOpen(bool open);
  QCoro::Task<void> openDetail(std::shared_ptr<Event> event);
  QCoro::Task<void> addPoll();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> _start();
  void _onScroll(bool byUser);
  void _onSettingsChanged();
  void _updateState();
  void _placeOverlays();
  // The refresh button's texts in the current language and its icon in the current scheme.
  void _retranslateRefreshButton();
  void _recolorRefreshButton();
  void _syncCards();
  QWidget* _makeCard(const std::shared_ptr<FeedEntry>& entry);
  int _measure(const std::shared_ptr<FeedEntry>& entry, int cardWidth);

  Services _services;
  std::shared_ptr<FeedCardServices> _cardServices;
  FeedModel* _model = nullptr;
  FeedOriginProxy* _proxy = nullptr;
  FeedCardDelegate* _delegate = nullptr;
  GrowingListView* _list = nullptr;
  PullToRefresh* _pull = nullptr;
  SocialFeedAutoRefreshController* _autoRefresh = nullptr;
  QLabel* _title = nullptr;
  EventOriginFilterMenu* _filterMenu = nullptr;
  QToolButton* _autoButton = nullptr;
  QToolButton* _refreshButton = nullptr;
  ProgressRing* _spinner = nullptr;
  OfflineWidget* _offlineView = nullptr;
  QWidget* _empty = nullptr;
  QLabel* _emptyLabel = nullptr;
  QToolButton* _topButton = nullptr;
  SpeedDial* _actionDial = nullptr;
  QAbstractButton* _menuButton = nullptr;
  QAbstractButton* _addPoll = nullptr;
  QAbstractButton* _addEvent = nullptr;
  struct FeedCardSlot {
    QPointer<QWidget> frame;
    QPersistentModelIndex index;
  };
  QHash<const FeedEntry*, FeedCardSlot> _cards;
  bool _autoRefreshOn = false;
  bool _menuOpen = false;
  bool _started = false;
  bool _syncingCards = false;
  std::optional<int> _year;
};
