/*
 * Builds the scrolling list of diary events and wires its widgets to an EventsListModel, which
 * does the loading. The constructor posts _start for the next event loop pass; _start reads the
 * access token and asks for the first page, and scrolling, a change of year or an event edited in
 * its detail lead to further loads. The model's signals come back through _updateState, which sets
 * the title, the spinner and the empty view together. The screen can be closed during a wait, so
 * its coroutines hold a QPointer to it and check that before they touch a member again.
 */
#include "screens/diary/events_list_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "providers/diary/data_provider.h"
#include "providers/settings_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/diary/add_event_screen.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diary/events_list_service.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_origin_filter_menu.h"
#include "widgets/diary/event_row_delegate.h"

namespace {

// The next page is asked for this far before the end of the list.
constexpr int kLoadAheadPixels = 200;
// Room under the last row, so the add button does not cover it.
constexpr int kListBottomSpace = 88;

// `all` breaks out to the return after the switch, so a value outside the enum also yields a name,
// and with no default the compiler can warn about a new enumerator.
QString emptyFilterName(EventOriginFilter filter) {
  switch (filter) {
    case EventOriginFilter::users:
      return QStringLiteral("Uživatelé");
    case EventOriginFilter::system:
      return QStringLiteral("Systém");
    case EventOriginFilter::all:
      break;
  }
  return QStringLiteral("Vše");
}

// Gives the pull-down callback a task that has already ended when the model is gone, since both
// branches of its conditional have to yield a task.
QCoro::Task<void> nothingToRefresh() { co_return; }

// The list scrolls on past its last row, so the add button does not cover it. The room is part of
// the scrolled content: a margin of the view instead would keep a blank band at its bottom at every
// scroll position.
class EventsListView : public QListView {
 protected:
  // The base call has to come first, because it sets the range from the content alone and would
  // overwrite ours. With rows 1000 high in a viewport of 600 the maximum becomes 1000 + 88 - 600 =
  // 488 instead of 400; with rows 300 high the sum is -212 and is held at 0, so a short list does
  // not scroll.
  void updateGeometries() override {
    QListView::updateGeometries();
    verticalScrollBar()->setRange(
        0, std::max(0, contentsSize().height() + kListBottomSpace - viewport()->height()));
  }
};

// The detail gets its own copy of the event, and the coroutine's shared pointer keeps the original
// alive until the detail closes.
QCoro::Task<bool> openEventDetail(std::shared_ptr<Event> event) {
  const QString location = QStringLiteral("/home/events/") + QString::number(event->nId);
  const std::any result = co_await pushToAndAwait(location, Event(*event));
  // The pointer form of any_cast gives null, not an exception, when the result is empty or of
  // another type, so a detail closed without an answer counts as unchanged.
  const bool* changed = std::any_cast<bool>(&result);
  co_return changed&&* changed;
}

}  // namespace

// Throws without a registry, as nothing here could work. The service is shared by the functions
// that capture it and lives as long as the last copy of them; the providers belong to others and
// are held weakly, so one destroyed early gives an empty list, no camper or no year.
EventsListScreen::Services EventsListScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("EventsListScreen: no registry");
  auto service = std::make_shared<EventsListService>(registry->read<ApiService>(),
                                                     registry->read<AuthService>());
  QPointer<DataProvider> data(registry->read<DataProvider>());
  QPointer<SettingsProvider> settings(registry->read<SettingsProvider>());
  Services s;
  s.model.fetchPage = [service](int page, std::optional<int> year) {
    return service->fetchEvents(page, year);
  };
  s.model.fetchReactions = [service](qint64 eventId) {
    return service->fetchReactionCounts(eventId);
  };
  s.model.localEvents = [data](std::optional<int> year) {
    return data ? data->getEventsByYear(year) : QList<std::shared_ptr<Event>>{};
  };
  s.model.selectedYear = [settings] {
    return settings ? settings->selectedYear() : std::optional<int>();
  };
  s.accessToken = [service] { return service->getAccessToken(); };
  s.camper = [data](qint64 id) { return data ? data->getCamper(id) : nullptr; };
  s.settings = settings;
  s.openDetail = openEventDetail;
  s.openAddEvent = [] {
    // Looked up at the click rather than captured, so a missing navigator just means that nothing
    // opens.
    if (AppNavigator* navigator = appNavigatorKey()) {
      navigator->push(new AddEventScreen(AddEventScreen::Services::fromRegistry()),
                      navigator->currentLocation());
    }
  };
  return s;
}

EventsListScreen::EventsListScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _images(std::make_unique<AvatarImages>()) {
  setObjectName(QStringLiteral("EventsListScreen"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  const PageTitleBar top = makePageTitleBar(this, {8, 12, 8, 4});
  auto* bar = top.bar;
  _title = top.title;
  // The page's column lays out without gaps, and a row inside it would take that: the title
  // keeps the usual gap from the back button and its focus ring.
  bar->setSpacing(6);
  _title->setObjectName(QStringLiteral("title"));
  // The callback reads _model, which is created further down, so the menu must not call it before
  // the constructor gets there.
  _filterMenu = new EventOriginFilterMenu(
      EventOriginFilter::all,
      [this](EventOriginFilter filter) {
        // The menu keeps no state: only a new value changes the list.
        if (filter == _model->originFilter()) return;
        _filterMenu->setCurrent(filter);
        _model->setOriginFilter(filter);
      },
      QStringLiteral("event_note"), this);
  bar->addWidget(_filterMenu);
  layout->addLayout(bar);

  _model = new EventsListModel(_services.model, this);
  _list = new EventsListView;
  _list->setObjectName(QStringLiteral("eventsList"));
  _list->setAccessibleName(QStringLiteral("Všechny události"));
  _list->setFrameShape(QFrame::NoFrame);
  _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Rows may differ in height, so the view has to ask the delegate for the size of each one
  // instead of reusing the first.
  _list->setUniformItemSizes(false);
  _list->setMouseTracking(true);
  _list->setSelectionMode(QAbstractItemView::NoSelection);
  _delegate =
      new EventRowDelegate(EventAvatarSources{_services.camper, _images.get()}, false, this);
  _list->setItemDelegate(_delegate);
  fitListRowsToViewport(_list);
  _list->setModel(_model);
  _pull = new PullToRefresh(_list, this);
  _pull->setOnRefresh([model = QPointer<EventsListModel>(_model)] {
    return model ? model->refresh() : nothingToRefresh();
  });
  layout->addWidget(_pull, 1);

  // Over the list's viewport: the spinner of a first load and the empty view. Clicks go through,
  // so pull-down works over them.
  _spinner = new ProgressRing(40, _list->viewport());
  _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
  _empty = new QWidget(_list->viewport());
  _empty->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* emptyLayout = new QVBoxLayout(_empty);
  auto* emptyIcon = new QLabel(_empty);
  emptyIcon->setPixmap(
      materialIconPixmap(u"filter_alt_off", 48, colors.grey600, devicePixelRatioF()));
  emptyIcon->setAlignment(Qt::AlignCenter);
  _emptyLabel = new QLabel(_empty);
  _emptyLabel->setObjectName(QStringLiteral("emptyText"));
  _emptyLabel->setAlignment(Qt::AlignCenter);
  _emptyLabel->setWordWrap(true);
  _emptyLabel->setTextFormat(Qt::PlainText);
  emptyLayout->addStretch(1);
  emptyLayout->addWidget(emptyIcon);
  emptyLayout->addWidget(_emptyLabel);
  emptyLayout->addStretch(1);

  // A child of the screen that stands in no layout: _placeOverlays has to set its position after
  // each resize.
  _add = new QToolButton(this);
  _add->setObjectName(QStringLiteral("addEventButton"));
  // The button floats over the list's bottom corner, like any floating action button.
  _add->setProperty("overlay", true);
  setButtonKind(_add, ButtonKind::fab);
  _retranslateAddButton();
  _recolorAddButton();
  connect(&Theme::instance(), &Theme::changed, this, [this] { _recolorAddButton(); });
  _add->setIconSize(QSize(24, 24));
  _add->setFixedSize(56, 56);
  connect(_add, &QToolButton::clicked, this, [this] {
    if (_services.openAddEvent) _services.openAddEvent();
  });

  // Three signals lead to the same update, because the empty view depends on the rows as well as
  // on the loading state.
  connect(_model, &EventsListModel::stateChanged, this, [this] { _updateState(); });
  connect(_model, &QAbstractItemModel::rowsInserted, this, [this] { _updateState(); });
  connect(_model, &QAbstractItemModel::modelReset, this, [this] { _updateState(); });
  // The delegate paints the avatars, so an image that arrives later shows only after the viewport
  // is painted again.
  connect(_images.get(), &AvatarImages::changed, _list->viewport(), qOverload<>(&QWidget::update));
  // A scroll by the user near the end loads the next page, also after a failed one; a change of
  // the list's length only loads when no failed page waits for the user.
  connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _onScroll(true); });
  connect(_list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          [this] { _onScroll(false); });
  connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
    // The end row stands for no event: a click on it asks for the page again as a user's request,
    // which also retries a failed one.
    if (index.data(event_rows::EndRowRole).toBool()) {
      spawn(_model->loadPage(true), QStringLiteral("EventsListScreen.retry"));
      return;
    }
    spawn(openRow(index.row()), QStringLiteral("EventsListScreen.openDetail"));
  });
  if (_services.settings) {
    connect(_services.settings, &ChangeNotifier::changed, this, [this] { _onYearChanged(); });
  }
  _updateState();
  // Loading starts only after the code that made the screen has returned to the event loop; with
  // the screen as context the call is dropped if it is destroyed before that.
  QTimer::singleShot(0, this,
                     [this] { spawn(_start(), QStringLiteral("EventsListScreen.start")); });
}

EventsListScreen::~EventsListScreen() = default;

QCoro::Task<void> EventsListScreen::_start() {
  QPointer<EventsListScreen> self(this);
  // Remembered before the first wait, so a year changed while the token is being read differs from
  // it and makes _onYearChanged reload.
  _rememberedYear = _services.model.selectedYear ? _services.model.selectedYear() : std::nullopt;
  if (_services.accessToken) {
    QCoro::Task<std::optional<QString>> reading = _services.accessToken();
    const std::optional<QString> token = co_await std::move(reading);
    if (!self) co_return;
    // The token is set before the first page is asked for, so the first rows can already use it
    // for their avatars. Without one the list loads all the same.
    if (token) {
      _images->setToken(token);
      _list->viewport()->update();
    }
  }
  co_await _model->loadPage(false);
}

void EventsListScreen::_onYearChanged() {
  const std::optional<int> year =
      _services.model.selectedYear ? _services.model.selectedYear() : std::nullopt;
  // The settings holder may notify for reasons other than the year. With 2023 remembered, a notice
  // that still finds 2023 stops here; one that finds 2024 stores it first, so that a repeated
  // notice does not reload again.
  if (year == _rememberedYear) return;
  _rememberedYear = year;
  spawn(_pull->refresh(), QStringLiteral("EventsListScreen.yearChanged"));
}

void EventsListScreen::_onScroll(bool byUser) {
  const QScrollBar* bar = _list->verticalScrollBar();
  // With a maximum of 1000, loading starts from a value of 800. A list too short to scroll has a
  // maximum of 0 and passes at once, so a range change can go on loading until the view is filled.
  if (bar->value() < bar->maximum() - kLoadAheadPixels) return;
  if (!byUser && !_model->canFetchMore({})) return;
  spawn(_model->loadPage(byUser), QStringLiteral("EventsListScreen.scroll"));
}

// The local shared pointer keeps the event alive while its detail is open, even if the list
// reloads underneath. A row without an event, such as the end row, opens nothing.
QCoro::Task<void> EventsListScreen::openRow(int row) {
  QPointer<EventsListScreen> self(this);
  const std::shared_ptr<Event> event = _model->eventAt(row);
  if (!event || !_services.openDetail) co_return;
  QCoro::Task<bool> opening = _services.openDetail(event);
  const bool changed = co_await std::move(opening);
  if (!self || !changed) co_return;
  co_await _pull->refresh();
}

QString EventsListScreen::title() const {
  return _model->isOffline() ? AppLocalizations::pair(QStringLiteral("Všechny události (offline)"),
                                                      QStringLiteral("All events (offline)"))
                             : AppLocalizations::pair(QStringLiteral("Všechny události"),
                                                      QStringLiteral("All events"));
}

bool EventsListScreen::showsSpinner() const {
  // Asks for the loaded events, not the filtered ones: a filter that hides them all does not bring
  // the first-load spinner back.
  return _model->events().isEmpty() && _model->isLoading();
}

QString EventsListScreen::emptyText() const {
  // isHidden tells the view's own state, whereas isVisible would also be false while the screen
  // itself is not shown.
  return _empty->isHidden() ? QString() : _emptyLabel->text();
}

void EventsListScreen::_updateState() {
  _title->setText(title());
  const bool spinner = showsSpinner();
  // While pages remain, a filter that matches nothing so far is no proof of an empty result, since
  // a later page may hold a match; the empty view waits until all of them are loaded.
  const bool empty = !spinner && _model->visibleEvents().isEmpty() && !_model->isLoading() &&
                     !_model->hasMorePages();
  _spinner->setVisible(spinner);
  _empty->setVisible(empty);
  _emptyLabel->setText(QStringLiteral("Žádné události pro filtr ") +
                       emptyFilterName(_model->originFilter()));
  _placeOverlays();
  // An end row in view after a layout is the view's own fetchMore (canFetchMore keeps a failed
  // page waiting for the user); scrolling near the end is _onScroll.
}

void EventsListScreen::_retranslateAddButton() {
  const QString text =
      AppLocalizations::pair(QStringLiteral("Přidat událost"), QStringLiteral("Add event"));
  _add->setAccessibleName(text);
  _add->setToolTip(text);
}

void EventsListScreen::_recolorAddButton() {
  _add->setIcon(
      makeMaterialIcon(u"add", buttonContentColor(ButtonKind::fab, Theme::instance().colors())));
}

void EventsListScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A change event can arrive while the constructor is still running, before there is a model to
  // ask.
  if (event->type() != QEvent::LanguageChange || !_model) return;
  _retranslateAddButton();
  _updateState();
}

void EventsListScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _placeOverlays();
}

void EventsListScreen::_placeOverlays() {
  const QRect area = _list->viewport()->rect();
  _empty->setGeometry(area);
  // In a viewport of 400 by 600 the centre is (199, 299), so a ring 40 wide goes to (179, 279).
  _spinner->move(area.center() - QPoint(_spinner->width() / 2, _spinner->height() / 2));
  // On a screen of 400 by 700 the button of 56 stands at (328, 628). It takes up 56 + 16 = 72
  // pixels from the bottom edge, so the 88 kept free under the last row leave 16 between that row
  // and the button.
  _add->move(width() - _add->width() - 16, height() - _add->height() - 16);
  _add->raise();
}
