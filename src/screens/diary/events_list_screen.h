#pragma once
// Every diary event of the selected year, newest first as the server orders them, loaded page by
// page while the user scrolls (EventsListModel), with an origin filter, the reactions of each
// event, pull-down to reload, and a button that opens the add-event screen. A change of the
// selected year and an event changed in its detail reload from page 1. Without the server at the
// start the local copy is shown instead ("Všechny události (offline)"). Texts are fixed Czech.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "widgets/diary/event_avatar.h"
#include "widgets/diary/events_list_model.h"

class EventOriginFilterMenu;
class EventRowDelegate;
class EventsListService;
class QLabel;
class QListView;
class QToolButton;
class PullToRefresh;
class ProgressRing;
class ChangeNotifier;

class EventsListScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    EventsListModel::Sources model;
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    CamperLookup camper;
    // Notifies when the selected year may have changed (the settings holder); a change reloads.
    ChangeNotifier* settings = nullptr;
    // Opens the event's detail and completes with whether it changed the event.
    std::function<QCoro::Task<bool>(std::shared_ptr<Event>)> openDetail;
    std::function<void()> openAddEvent;
    static Services fromRegistry();
  };

  explicit EventsListScreen(Services services, QWidget* parent = nullptr);
  ~EventsListScreen() override;

  EventsListModel* model() const { return _model; }
  QListView* listView() const { return _list; }
  PullToRefresh* pullToRefresh() const { return _pull; }
  QString title() const;
  // The empty view's text while it is shown, else empty.
  QString emptyText() const;
  bool showsSpinner() const;
  EventOriginFilterMenu* filterMenu() const { return _filterMenu; }

  // Opens the detail of the row's event; a true answer reloads the list.
  QCoro::Task<void> openRow(int row);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> _start();
  // The add button's texts in the current language and its icon in the current scheme.
  void _retranslateAddButton();
  void _recolorAddButton();
  void _updateState();
  void _onScroll(bool byUser);
  void _onYearChanged();
  void _placeOverlays();

  Services _services;
  std::unique_ptr<AvatarImages> _images;
  EventsListModel* _model = nullptr;
  EventRowDelegate* _delegate = nullptr;
  QListView* _list = nullptr;
  PullToRefresh* _pull = nullptr;
  QLabel* _title = nullptr;
  EventOriginFilterMenu* _filterMenu = nullptr;
  QWidget* _empty = nullptr;
  QLabel* _emptyLabel = nullptr;
  ProgressRing* _spinner = nullptr;
  QToolButton* _add = nullptr;
  std::optional<int> _rememberedYear;
};
