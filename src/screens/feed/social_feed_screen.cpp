/*
 * Shows the noticeboard: a growing list of event and poll cards with an origin filter, a refresh
 * by button, pull or timer, and a floating action menu. Rows run from FeedModel through
 * FeedOriginProxy to the list, and each state change of the model ends in _updateState(), which
 * picks what the area shows. Live card widgets exist just for the rows near the viewport:
 * _syncCards() makes and drops them, while the delegate asks _measure() for heights. Services
 * carries the outside world as callbacks. The constructor builds the page, and _start() then
 * applies the stored filter, reads the token and loads the first page.
 */
#include "screens/feed/social_feed_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/attachments/attachment_detail_screen.h"
#include "screens/diary/add_event_screen.h"
#include "screens/polls/poll_form_screen.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diary/events_list_service.h"
#include "utils/spawn.h"
#include "widgets/common/growing_list_view.h"
#include "widgets/common/icons.h"
#include "widgets/common/offline_widget.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/speed_dial.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_origin_filter_menu.h"
#include "widgets/feed/feed_auto_refresh.h"
#include "widgets/feed/feed_card_delegate.h"

namespace {

// The next page is asked for this far before the end of the list.
constexpr int kFeedLoadAheadPixels = 200;
// Past this offset the "Nahoru" button shows.
constexpr int kFeedScrollTopAfter = 400;
// These are margins around the viewport, not rows: the list's content ends 88 pixels above its
// bottom edge, where the closed action button floats.
constexpr int kFeedListBottomSpace = 88;
constexpr int kFeedListTopSpace = 8;

// `all` leaves the switch for the last return, which also answers for a value outside the enum.
// With no default branch, the compiler can still warn about a new filter that has no label.
QString feedFilterLabel(EventOriginFilter filter) {
  switch (filter) {
    case EventOriginFilter::users:
      return AppLocalizations::pair(QStringLiteral("Od uživatelů"), QStringLiteral("From users"));
    case EventOriginFilter::system:
      return AppLocalizations::pair(QStringLiteral("Od systému"), QStringLiteral("From system"));
    case EventOriginFilter::all:
      break;
  }
  return AppLocalizations::pair(QStringLiteral("Vše"), QStringLiteral("All"));
}

// A task that is already finished, for callbacks that must return one although the screen is gone.
QCoro::Task<void> feedNothingToDo() { co_return; }

// Resolves to true just when the detail page closes with the bool true. The pointer form of
// any_cast gives null for an empty or differently typed result, so going back without a result
// counts as "not deleted". The event must not be null, which openDetail() checks before it calls
// this.
QCoro::Task<bool> feedOpenEventDetail(std::shared_ptr<Event> event) {
  const QString location = QStringLiteral("/home/events/") + QString::number(event->nId);
  const std::any result = co_await pushToAndAwait(location, Event(*event));
  const bool* deleted = std::any_cast<bool>(&result);
  co_return deleted&&* deleted;
}

// A subclass because setViewportMargins() is protected in Qt's scroll area.
class FeedListView : public GrowingListView {
 public:
  FeedListView() {
    setViewportMargins(0, kFeedListTopSpace, 0, kFeedListBottomSpace);
    paintSurface();
    // The theme's sheet gives item views of Qt's own kinds the page's surface, not this one.
    connect(&Theme::instance(), &Theme::changed, this, [this] { paintSurface(); });
  }

 private:
  // The colour is written into the sheet as text, so the sheet has to be built again after a theme
  // switch.
  void paintSurface() {
    setStyleSheet(QStringLiteral("GrowingListView { background: %1; border: none; }")
                      .arg(Theme::css(Theme::instance().colors().surface)));
  }
};

// The row's widget: holds the interactive card where the delegate paints the card's surface.
class FeedCardFrame : public QWidget {
 public:
  // The frame becomes the card's parent, so deleting the frame deletes the card too. The view
  // sizes the frame to the whole row, and feedCardRect() then gives the card its part of it.
  explicit FeedCardFrame(QWidget* card) : _card(card) { card->setParent(this); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    _card->setGeometry(feedCardRect(rect()));
  }

 private:
  QWidget* _card;
};

// The height the card asks for at `width` with its latest change counted. Rows a card has just
// put into a shown box are shown by the event loop only, and a box answers from its children's
// size hints as they were until its layout runs (also from the event loop); the measure does both
// now, the innermost boxes first, so a row measured right after a change is measured right.
int feedSettledCardHeight(QWidget* card, int width) {
  const QList<QWidget*> inside = card->findChildren<QWidget*>();
  for (QWidget* child : inside) {
    const QWidget* parent = child->parentWidget();
    // Picks out children that are hidden because nobody has shown them yet: they sit in a layout,
    // their parent is visible, and no explicit show() or hide() was called. A child hidden on
    // purpose has the explicit flag and stays hidden. As parents come first, one shown here lets
    // its own waiting children pass the test later in the same loop.
    const bool waitsToBeShown =
        child->isHidden() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
        child->testAttribute(Qt::WA_LaidOut) && parent && parent->isVisible();
    if (waitsToBeShown) child->show();
  }
  // Parents come before their children in the list: from its end every box follows its own.
  for (auto it = inside.crbegin(); it != inside.crend(); ++it) {
    if (QLayout* layout = (*it)->layout()) layout->activate();
  }
  if (QLayout* layout = card->layout()) layout->activate();
  // heightForWidth() gives -1 where the height does not depend on the width; the size hint answers
  // in that case.
  const int height = card->hasHeightForWidth() ? card->heightForWidth(width) : -1;
  return height >= 0 ? height : card->sizeHint().height();
}

// Makes a circle: at size 40 the icon is 20 pixels wide and the corner radius is 20. The icon's
// name is copied into the lambda as a QString, because the lambda runs again at later theme
// switches, when the caller's view may point to nothing. The button is the connection's context,
// so the connection ends with it.
QToolButton* feedRoundButton(const char* name, const QString& label, QStringView icon, int size,
                             QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAccessibleName(label);
  button->setToolTip(label);
  button->setIconSize(QSize(size / 2, size / 2));
  button->setFixedSize(size, size);
  // In the scheme's container colours, set again at each switch of the scheme.
  const auto colour = [button, icon = icon.toString(), size] {
    const ColorScheme& colors = Theme::instance().colors();
    button->setIcon(makeMaterialIcon(icon, colors.onPrimaryContainer));
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: %2px; }")
                              .arg(Theme::css(colors.primaryContainer))
                              .arg(size / 2));
  };
  colour();
  QObject::connect(&Theme::instance(), &Theme::changed, button, colour);
  return button;
}

}  // namespace

// Binds the registry's objects into callbacks and throws std::logic_error when there is no
// registry. The callbacks can outlive the providers, so they hold them through QPointer and check
// before use: a missing one mostly yields an empty answer, while storing a comment fails aloud.
SocialFeedScreen::Services SocialFeedScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("SocialFeedScreen: no registry");
  ApiService* apiService = registry->read<ApiService>();
  // Owned jointly by the two lambdas below that capture it, so it lives as long as either of them.
  auto service = std::make_shared<EventsListService>(apiService, registry->read<AuthService>());
  QPointer<ApiService> api(apiService);
  QPointer<DataProvider> data(registry->read<DataProvider>());
  QPointer<SettingsProvider> settings(registry->read<SettingsProvider>());
  QPointer<SyncProvider> sync(registry->read<SyncProvider>());
  QPointer<AuthProvider> auth(registry->read<AuthProvider>());
  Services s;
  s.model.fetchPage = [service](int page, std::optional<int> year) {
    return service->fetchEvents(page, year);
  };
  // A lambda's captures belong to the lambda and not to its coroutine, so `api` is read before the
  // first suspension and just locals are used after it.
  s.model.fetchReactions = [api](qint64 eventId) -> QCoro::Task<std::optional<ReactionData>> {
    if (!api) co_return std::nullopt;
    QCoro::Task<std::optional<ReactionData>> fetching = api->fetchReactions(eventId);
    std::optional<ReactionData> answer = co_await std::move(fetching);
    co_return answer;
  };
  s.model.localEvents = [data](std::optional<int> year) {
    return data ? data->getEventsByYear(year) : QList<std::shared_ptr<Event>>{};
  };
  s.model.selectedYear = [settings] {
    return settings ? settings->selectedYear() : std::optional<int>();
  };
  s.accessToken = [service] { return service->getAccessToken(); };
  s.settings = settings;
  s.storedFilter = [settings] {
    return settings ? settings->socialFeedOriginFilter() : EventOriginFilter::all;
  };
  // Saving runs on its own: the list is filtered at once and does not wait for the settings to be
  // written.
  s.storeFilter = [settings](EventOriginFilter filter) {
    if (settings) {
      spawn(settings->setSocialFeedOriginFilter(filter), QStringLiteral("SocialFeed.storeFilter"),
            ErrorKind::caught);
    }
  };
  // Without an AuthProvider nobody counts as a manager, which also hides the "Add poll" entry.
  s.isManager = [auth] { return auth && auth->isManager(); };
  s.cards.makeReactions = [api](qint64 eventId) {
    return EventReactionsController::forEvent(api, eventId);
  };
  s.cards.fetchEventDetail = [api](qint64 id) -> QCoro::Task<std::optional<Event>> {
    if (!api) co_return std::nullopt;
    QCoro::Task<std::optional<Event>> fetching = api->fetchEventDetail(id);
    std::optional<Event> answer = co_await std::move(fetching);
    co_return answer;
  };
  // Searches the loaded events one by one, passing over null entries; null means that the event is
  // not among them.
  s.cards.localEvent = [data](qint64 id) -> std::shared_ptr<Event> {
    if (!data) return nullptr;
    for (const auto& event : data->events()) {
      if (event && event->nId == id) return event;
    }
    return nullptr;
  };
  s.cards.camper = [data](qint64 id) { return data ? data->getCamper(id) : nullptr; };
  // Throws instead of returning quietly, since a plain return would tell the card that the comment
  // was stored.
  s.cards.addPendingComment = [data](std::shared_ptr<PendingComment> comment) -> QCoro::Task<void> {
    if (!data) throw std::runtime_error("Úložiště dat není k dispozici");
    QCoro::Task<void> storing = data->addPendingComment(std::move(comment));
    co_await std::move(storing);
  };
  s.cards.sync = [sync](std::optional<int> year) -> QCoro::Task<void> {
    if (sync) co_await sync->sync(false, year);
  };
  // The cards and the list ask the same callback, so they agree on the year.
  s.cards.selectedYear = s.model.selectedYear;
  s.cards.documentsDirectory = applicationDocumentsDirectory;
  s.polls.api = apiService;
  s.polls.isManager = s.isManager;
  s.openDetail = feedOpenEventDetail;
  // Leaving the form without a result gives nullopt, which becomes false, and addPoll() then
  // reloads nothing.
  s.openPollCreate = [api]() -> QCoro::Task<bool> {
    AppNavigator* navigator = appNavigatorKey();
    if (!navigator) co_return false;
    PollFormScreen::Services form;
    form.api = api;
    const std::optional<bool> saved =
        co_await pushForResult<bool>(navigator, new PollCreateScreen(form));
    co_return saved.value_or(false);
  };
  s.openAddEvent = [] {
    if (AppNavigator* navigator = appNavigatorKey()) {
      navigator->push(new AddEventScreen(AddEventScreen::Services::fromRegistry()),
                      navigator->currentLocation());
    }
  };
  return s;
}

// Builds the widgets first and connects the model's signals after them, because _updateState()
// touches nearly all of them. Nothing is fetched here; that waits for _start().
SocialFeedScreen::SocialFeedScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("SocialFeedScreen"));
  const ColorScheme& colors = Theme::instance().colors();
  // One shared object for the cards: the token that _start() writes into it later is seen by cards
  // that already hold it.
  _cardServices = std::make_shared<FeedCardServices>(_services.cards);
  // The callbacks below are handed to cards and background tasks that may still run after the
  // screen is deleted, so they hold a guarded pointer rather than a bare `this`.
  QPointer<SocialFeedScreen> self(this);
  _cardServices->screenOpen = [self] { return isMounted(self); };
  _cardServices->showMessage = [self](const QString& text, int ms) {
    if (!self) return;
    SnackBarOptions options;
    options.text = text;
    options.duration = std::chrono::milliseconds(ms);
    SnackBarHost::of(self)->show(std::move(options));
  };
  _cardServices->openDetail = [self](std::shared_ptr<Event> event) {
    if (self) spawn(self->openDetail(std::move(event)), QStringLiteral("SocialFeed.openDetail"));
  };
  // A callback that came with the services is kept. The default one reads the token when
  // attachments are opened, not now, as it has not been fetched yet.
  if (!_cardServices->openAttachments) {
    _cardServices->openAttachments = [self](QList<EventAttachment> attachments, int index) {
      if (!self) return;
      openAttachmentDetail(std::move(attachments), self, std::nullopt, index, {},
                           self->_cardServices->token);
    };
  }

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
  // Starts at `all`; _start() replaces that with the stored filter.
  _filterMenu = new EventOriginFilterMenu(
      EventOriginFilter::all, [this](EventOriginFilter filter) { setOriginFilter(filter); },
      QStringLiteral("dynamic_feed"), this);
  bar->addWidget(_filterMenu);
  _autoButton = new QToolButton(this);
  _autoButton->setObjectName(QStringLiteral("autoRefreshButton"));
  _autoButton->setCheckable(true);
  // A checkable button flips itself on a click. The handler goes by _autoRefreshOn and sets the
  // check mark from it, so the two cannot drift apart.
  connect(_autoButton, &QToolButton::clicked, this,
          [this] { setAutoRefreshEnabled(!_autoRefreshOn); });
  bar->addWidget(_autoButton);
  _refreshButton = new QToolButton(this);
  _refreshButton->setObjectName(QStringLiteral("refreshButton"));
  _retranslateRefreshButton();
  _recolorRefreshButton();
  connect(_refreshButton, &QToolButton::clicked, this,
          [this] { spawn(refresh(), QStringLiteral("SocialFeed.refreshButton")); });
  bar->addWidget(_refreshButton);
  layout->addLayout(bar);

  // The proxy stands between the model and the list, so row numbers in this class are the proxy's
  // rows, not the model's.
  _model = new FeedModel(_services.model, this);
  _proxy = new FeedOriginProxy(_model, this);
  _delegate = new FeedCardDelegate(
      [this](const std::shared_ptr<FeedEntry>& entry, int width) { return _measure(entry, width); },
      this);
  _list = new FeedListView;
  _list->setObjectName(QStringLiteral("feedList"));
  _list->setAccessibleName(
      AppLocalizations::pair(QStringLiteral("Nástěnka"), QStringLiteral("Noticeboard")));
  _list->setFrameShape(QFrame::NoFrame);
  _list->setSelectionMode(QAbstractItemView::NoSelection);
  _list->setItemDelegate(_delegate);
  _list->setModel(_proxy);
  _pull = new PullToRefresh(_list, this);
  _pull->setOnRefresh([self] { return self ? self->refresh() : feedNothingToDo(); });
  layout->addWidget(_pull, 1);

  // The spinner, the offline view and the empty text are children of the viewport, so they cover
  // the list but not the title bar. No layout manages them; _placeOverlays() does. The spinner and
  // the empty text let the mouse through, so the list below can still be dragged, while the
  // offline view takes clicks for its retry.
  _spinner = new ProgressRing(40, _list->viewport());
  _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
  _offlineView = new OfflineWidget([this] { spawn(refresh(), QStringLiteral("SocialFeed.retry")); },
                                   _list->viewport());
  _empty = new QWidget(_list->viewport());
  _empty->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* emptyLayout = new QVBoxLayout(_empty);
  emptyLayout->setContentsMargins(24, 64, 24, 88);
  auto* emptyIcon = new QLabel(_empty);
  emptyIcon->setPixmap(
      materialIconPixmap(u"filter_alt_off", 42, colors.grey600, devicePixelRatioF()));
  emptyIcon->setAlignment(Qt::AlignCenter);
  _emptyLabel = new QLabel(_empty);
  _emptyLabel->setObjectName(QStringLiteral("emptyText"));
  _emptyLabel->setAlignment(Qt::AlignCenter);
  _emptyLabel->setWordWrap(true);
  _emptyLabel->setTextFormat(Qt::PlainText);
  emptyLayout->addWidget(emptyIcon);
  emptyLayout->addSpacing(12);
  emptyLayout->addWidget(_emptyLabel);
  emptyLayout->addStretch(1);

  _topButton = feedRoundButton(
      "scrollTopButton", AppLocalizations::pair(QStringLiteral("Nahoru"), QStringLiteral("Top")),
      u"arrow_upward", 40, this);
  connect(_topButton, &QToolButton::clicked, this, [this] { _list->scrollToTop(); });
  _topButton->hide();
  // The action menu: every entry with its label beside its button.
  _actionDial = new SpeedDial(
      [](bool) {
        return AppLocalizations::pair(QStringLiteral("Akce"), QStringLiteral("Actions"));
      },
      this);
  _actionDial->setObjectName(QStringLiteral("feedActionDial"));
  // The dial and the scroll-to-top button float over the list's bottom corner.
  _actionDial->setProperty("overlay", true);
  _topButton->setProperty("overlay", true);
  _menuButton = _actionDial->mainButton();
  _menuButton->setObjectName(QStringLiteral("fabMenuToggle"));
  _addPoll = _actionDial->addEntry(
      QStringLiteral("addPollButton"), QStringLiteral("poll"), QColor(0xff, 0x98, 0x00),
      [] {
        return AppLocalizations::pair(QStringLiteral("Přidat anketu"), QStringLiteral("Add poll"));
      },
      [this] { spawn(addPoll(), QStringLiteral("SocialFeed.addPoll")); });
  _addEvent = _actionDial->addEntry(
      QStringLiteral("addEventButton"), QStringLiteral("event_note"), QColor(0x4c, 0xaf, 0x50),
      [] {
        return AppLocalizations::pair(QStringLiteral("Přidat událost"),
                                      QStringLiteral("Add event"));
      },
      [this] {
        setActionMenuOpen(false);
        if (_services.openAddEvent) _services.openAddEvent();
      });
  connect(_actionDial, &SpeedDial::mainClicked, this, [this] { setActionMenuOpen(!_menuOpen); });
  setActionMenuOpen(false);

  // The second callback is true just while the screen is mounted and the model is not loading, so
  // a timed refresh can be held back from running into another load.
  _autoRefresh = new SocialFeedAutoRefreshController(
      [self] { return self ? self->refresh() : feedNothingToDo(); },
      [self] { return isMounted(self) && !self->_model->isLoading(); }, this);
  // Draws the button's icon and texts for the "off" state. It comes after the controller is made,
  // because the method may call it.
  setAutoRefreshEnabled(false);
  // The header's icons are drawn in the scheme's colours: a theme switch draws them again.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    _recolorRefreshButton();
    // Passing the present value redraws the icon in the new colours and leaves the controller
    // alone, as nothing has changed for it.
    setAutoRefreshEnabled(_autoRefreshOn);
  });

  connect(_model, &FeedModel::stateChanged, this, [this] { _updateState(); });
  connect(_proxy, &QAbstractItemModel::rowsInserted, this, [this] { _updateState(); });
  connect(_proxy, &QAbstractItemModel::rowsRemoved, this, [this] { _updateState(); });
  // A reset makes every index invalid and the view lets go of its row widgets, so the slots are
  // forgotten along with the delegate's heights. _updateState() then has the cards made again.
  connect(_proxy, &QAbstractItemModel::modelReset, this, [this] {
    _cards.clear();
    _delegate->clear();
    _updateState();
  });
  connect(_proxy, &QAbstractItemModel::layoutChanged, this, [this] { _updateState(); });
  // An event card is refreshed before its row's height is reported as changed; the other way round
  // the row would be measured with the old content. The cast gives null for poll cards and for
  // rows without a card, and for those just the height is renewed.
  connect(_proxy, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            for (int row = from.row(); row <= to.row(); ++row) {
              const QModelIndex index = _proxy->index(row, 0);
              const auto entry =
                  index.data(feed_rows::EntryRole).value<std::shared_ptr<FeedEntry>>();
              if (entry) {
                if (auto* card = qobject_cast<FeedEventCard*>(cardAt(row))) card->refresh();
              }
              _delegate->heightChanged(index);
            }
          });
  // A moved value counts as a scroll by the user, a changed range as a layout of the list.
  // _onScroll() treats the two differently after a failed page.
  connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _onScroll(true); });
  connect(_list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          [this] { _onScroll(false); });
  // A click on the closing row asks for the page with the same `true` as a scroll by the user, so
  // it can retry a failed one.
  connect(_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (index.data(feed_rows::EndRowRole).toBool())
      spawn(_model->loadPage(true), QStringLiteral("SocialFeed.retryPage"));
  });
  if (_services.settings) {
    connect(_services.settings, &ChangeNotifier::changed, this, [this] { _onSettingsChanged(); });
  }
  _updateState();
  // Runs once the constructor has returned and the event loop turns, so the caller can put the
  // screen in its place first. The timer's context is the screen: if it is deleted before that,
  // nothing starts.
  QTimer::singleShot(0, this, [this] { spawn(_start(), QStringLiteral("SocialFeed.start")); });
}

// The controller is a child object, deleted in the base class's destructor when this class's
// members are already gone. Switching it off here stops it while they still exist.
SocialFeedScreen::~SocialFeedScreen() { _autoRefresh->setEnabled(false); }

// The year and the filter are set before _started, because _onSettingsChanged() compares against
// them and ignores signals until then. The token is read before the first page, so that the cards
// made from that page already find it.
QCoro::Task<void> SocialFeedScreen::_start() {
  QPointer<SocialFeedScreen> self(this);
  _year = _services.model.selectedYear ? _services.model.selectedYear() : std::nullopt;
  if (_services.storedFilter) {
    const EventOriginFilter stored = _services.storedFilter();
    // Goes to the menu and the model directly, since setOriginFilter() would write the value just
    // read back into the settings.
    _filterMenu->setCurrent(stored);
    _model->setOriginFilter(stored);
  }
  _started = true;
  if (_services.accessToken) {
    QCoro::Task<std::optional<QString>> reading = _services.accessToken();
    const std::optional<QString> token = co_await std::move(reading);
    // The screen can be closed while the token is being read; from here on its members may be
    // touched only after this check.
    if (!isMounted(self)) co_return;
    if (token) _cardServices->token = token;
  }
  co_await _model->loadPage(false);
}

// The common way to reload: the button, the pull, the timer, the offline retry, a changed year, a
// deleted event and a saved poll all come here.
QCoro::Task<void> SocialFeedScreen::refresh() {
  QPointer<SocialFeedScreen> self(this);
  co_await _model->refresh();
  if (!self) co_return;
}

// Choosing the filter that is already set does nothing, so it is neither applied nor saved twice.
void SocialFeedScreen::setOriginFilter(EventOriginFilter filter) {
  if (filter == _model->originFilter()) return;
  _filterMenu->setCurrent(filter);
  _model->setOriginFilter(filter);
  // Saved last: if the settings' signal comes back into _onSettingsChanged(), the model already
  // holds this filter and there is nothing left to do.
  if (_services.storeFilter) _services.storeFilter(filter);
}

// The signal does not say which setting changed, so each value is compared with the one in use. A
// year going from 2023 to 2024, or from none to 2024, reloads the list; a change of an unrelated
// setting finds both equal and does nothing.
void SocialFeedScreen::_onSettingsChanged() {
  if (!_started) return;
  const std::optional<int> year =
      _services.model.selectedYear ? _services.model.selectedYear() : std::nullopt;
  if (year != _year) {
    // Stored before the reload starts, so a second signal with the same year does not start
    // another one.
    _year = year;
    spawn(refresh(), QStringLiteral("SocialFeed.yearChanged"));
  }
  if (_services.storedFilter) {
    const EventOriginFilter stored = _services.storedFilter();
    if (stored != _model->originFilter()) {
      _filterMenu->setCurrent(stored);
      _model->setOriginFilter(stored);
    }
  }
}

// Both switches the timer and redraws its button. The theme and language handlers call it with the
// present value just for the redrawing, which is why the controller hears of real changes alone.
void SocialFeedScreen::setAutoRefreshEnabled(bool enabled) {
  const bool changed = enabled != _autoRefreshOn;
  _autoRefreshOn = enabled;
  const ColorScheme& colors = Theme::instance().colors();
  _autoButton->setChecked(enabled);
  _autoButton->setIcon(makeMaterialIcon(enabled ? u"sync" : u"sync_disabled",
                                        enabled ? colors.primary : colors.onSurfaceVariant));
  const QString tip = enabled
                          ? AppLocalizations::pair(QStringLiteral("Vypnout automatické obnovování"),
                                                   QStringLiteral("Disable auto-refresh"))
                          : AppLocalizations::pair(QStringLiteral("Zapnout automatické obnovování"),
                                                   QStringLiteral("Enable auto-refresh"));
  _autoButton->setToolTip(tip);
  _autoButton->setAccessibleName(tip);
  if (changed) _autoRefresh->setEnabled(enabled);
}

// The manager's right is asked again at each opening and closing, so a change of account shows the
// next time. The dial lies outside the layout, so its place is worked out again after its entries
// change.
void SocialFeedScreen::setActionMenuOpen(bool open) {
  _menuOpen = open;
  _actionDial->setEntryShown(_addPoll, _services.isManager && _services.isManager());
  _actionDial->setOpen(open);
  _placeOverlays();
}

// Reloads just when the detail page reports a deletion; a plain return leaves the list and its
// scroll position as they were. The screen may have gone while the page was open, hence the check
// before refresh().
QCoro::Task<void> SocialFeedScreen::openDetail(std::shared_ptr<Event> event) {
  QPointer<SocialFeedScreen> self(this);
  if (!event || !_services.openDetail) co_return;
  QCoro::Task<bool> opening = _services.openDetail(std::move(event));
  const bool deleted = co_await std::move(opening);
  if (!isMounted(self) || !deleted) co_return;
  co_await refresh();
}

QCoro::Task<void> SocialFeedScreen::addPoll() {
  QPointer<SocialFeedScreen> self(this);
  // Closed before the form opens, so the menu is not found open on the way back.
  setActionMenuOpen(false);
  if (!_services.openPollCreate) co_return;
  QCoro::Task<bool> opening = _services.openPollCreate();
  const bool saved = co_await std::move(opening);
  if (!isMounted(self) || !saved) co_return;
  co_await refresh();
}

// With a maximum of 3000 the next page is asked for from an offset of 2800 on. A list too short to
// scroll has a maximum of 0, and 0 is not below -200, so it goes on loading until the rows fill
// the view or the model has no more. The cards are synced before the early return, because every
// scroll needs that.
void SocialFeedScreen::_onScroll(bool byUser) {
  const QScrollBar* bar = _list->verticalScrollBar();
  _topButton->setVisible(bar->value() > kFeedScrollTopAfter);
  _syncCards();
  if (bar->value() < bar->maximum() - kFeedLoadAheadPixels) return;
  // A scroll by the user retries after a failed page; a layout of the list's end does not.
  if (!byUser && !_model->canFetchMore({})) return;
  spawn(_model->loadPage(byUser), QStringLiteral("SocialFeed.scroll"));
}

QString SocialFeedScreen::title() const {
  return _model->isOffline()
             ? AppLocalizations::pair(QStringLiteral("Nástěnka (offline)"),
                                      QStringLiteral("Noticeboard (offline)"))
             : AppLocalizations::pair(QStringLiteral("Nástěnka"), QStringLiteral("Noticeboard"));
}

// The order of the tests matters. With no entries, a running load wins over an old error, so a
// retry shows the spinner. With entries, being offline does not hide them; the title tells it
// instead. If the filter hides every loaded entry but more pages remain, the state is still
// "list", as a later page may bring a match; "empty" is left for when nothing more can come.
QString SocialFeedScreen::areaState() const {
  const bool none = _model->entries().isEmpty();
  if (none && _model->isLoading()) return QStringLiteral("loading");
  if (none && (!_model->errorText().isEmpty() || _model->isOffline()))
    return QStringLiteral("offline");
  if (_model->isLoading() || _model->hasMorePages() || _model->hasVisible())
    return QStringLiteral("list");
  return QStringLiteral("empty");
}

// isHidden() asks about the label's own flag, so the answer is right even while the whole screen
// is not shown, where isVisible() would be false.
QString SocialFeedScreen::emptyText() const {
  return _empty->isHidden() ? QString() : _emptyLabel->text();
}

// Null for the closing row, which has no entry, and for rows too far away to have a card.
QWidget* SocialFeedScreen::cardAt(int row) const {
  const auto entry =
      _proxy->index(row, 0).data(feed_rows::EntryRole).value<std::shared_ptr<FeedEntry>>();
  if (!entry) return nullptr;
  const FeedCardSlot slot = _cards.value(entry.get());
  if (!slot.frame) return nullptr;
  return slot.frame->findChild<QWidget*>(QStringLiteral("feedCard"));
}

void SocialFeedScreen::_updateState() {
  _title->setText(title());
  _refreshButton->setEnabled(!_model->isLoading());
  const QString state = areaState();
  _spinner->setVisible(state == QStringLiteral("loading"));
  _offlineView->setVisible(state == QStringLiteral("offline"));
  _empty->setVisible(state == QStringLiteral("empty"));
  _emptyLabel->setText(AppLocalizations::pair(QStringLiteral("Žádné události pro filtr "),
                                              QStringLiteral("No events for filter ")) +
                       feedFilterLabel(_model->originFilter()));
  _placeOverlays();
  // Left to the event loop, since this often runs inside a signal of the model and syncing puts
  // widgets into the view. Several queued runs do no harm: a later one finds the cards in place.
  QTimer::singleShot(0, this, [this] { _syncCards(); });
}

// Gives the delegate a row's height: measured on the live card if there is one, otherwise
// estimated.
int SocialFeedScreen::_measure(const std::shared_ptr<FeedEntry>& entry, int cardWidth) {
  QWidget* live = nullptr;
  if (const FeedCardSlot slot = _cards.value(entry.get()); slot.frame)
    live = slot.frame->findChild<QWidget*>(QStringLiteral("feedCard"));
  // A row far from the viewport has no card: its height is estimated, the card corrects it.
  if (!live) return feedCardHeightEstimate(*entry, cardWidth, fontMetrics());
  return feedSettledCardHeight(live, cardWidth);
}

// An entry that is not an event must hold a poll, or std::get throws. The object name set at the
// end is how cardAt() and _measure() find the card inside its frame.
QWidget* SocialFeedScreen::_makeCard(const std::shared_ptr<FeedEntry>& entry) {
  QWidget* card = nullptr;
  if (entry->isEvent()) {
    card = new FeedEventCard(_model, entry, _cardServices);
  } else {
    // A poll card can report back after the screen has gone, so its callbacks check the model
    // first. The id is copied, so removing the poll does not depend on the entry.
    QPointer<FeedModel> model(_model);
    const qint64 pollId = entry->poll()->nId;
    auto updated = [model, entry](const PollFeedItem& item) {
      if (model) model->replacePoll(item);
    };
    auto deleted = [model, pollId] {
      if (model) model->removePoll(pollId);
    };
    card = new FeedPollCard(std::get<PollFeedItem>(entry->item), updated, deleted, _services.polls);
  }
  card->setObjectName(QStringLiteral("feedCard"));
  return card;
}

// Keeps live cards for the rows within one viewport height above and below the visible part, drops
// the others and makes the missing ones. For a viewport 600 pixels high, `near` runs from -600 to
// 1199, three screens in all.
void SocialFeedScreen::_syncCards() {
  // Placing or dropping a card lays the list out again, which can come back here.
  if (_syncingCards) return;
  _syncingCards = true;
  const QRect area = _list->viewport()->rect();
  const int reach = area.height();
  const QRect near = area.adjusted(0, -reach, 0, reach);
  // Drop the cards that moved out of reach; the view itself drops those of removed rows.
  QList<const FeedEntry*> gone;
  // The keys are collected first, because taking entries out of the hash inside this loop would
  // break its iterator.
  for (auto it = _cards.cbegin(); it != _cards.cend(); ++it) {
    const FeedCardSlot& slot = it.value();
    const bool listed = slot.frame && slot.index.isValid();
    if (!listed || !_list->visualRect(slot.index).intersects(near)) gone << it.key();
  }
  for (const FeedEntry* key : gone) {
    // Taken out before the view lets go of the widget: the layout that follows may call
    // _measure(), which must not find a card on its way out. Setting a null widget makes the view
    // delete the frame, and the card with it.
    const FeedCardSlot slot = _cards.take(key);
    if (slot.frame && slot.index.isValid()) _list->setIndexWidget(slot.index, nullptr);
  }
  const QModelIndex first = _list->indexAt(QPoint(area.center().x(), 0));
  int row = first.isValid() ? first.row() : 0;
  // Rows above the viewport are found by stepping back from the first visible one.
  while (row > 0 && _list->visualRect(_proxy->index(row - 1, 0)).intersects(near)) --row;
  for (; row < _proxy->rowCount(); ++row) {
    const QModelIndex index = _proxy->index(row, 0);
    // Rows lie from top to bottom, so the first one that starts below the reach ends the walk, and
    // a long list is not gone through to its end.
    if (_list->visualRect(index).top() > near.bottom()) break;
    const auto entry = index.data(feed_rows::EntryRole).value<std::shared_ptr<FeedEntry>>();
    // Skips the closing row and the rows whose card is already there, which makes repeated runs
    // cheap.
    if (!entry || _cards.value(entry.get()).frame) continue;
    QWidget* card = _makeCard(entry);
    auto* frame = new FeedCardFrame(card);
    _list->setIndexWidget(index, frame);
    // The persistent index follows its row: when two rows are inserted above row 3, it points to
    // row 5.
    _cards.insert(entry.get(), FeedCardSlot{frame, QPersistentModelIndex(index)});
    if (auto* eventCard = qobject_cast<FeedEventCard*>(card)) {
      const FeedEntry* key = entry.get();
      // The pointer is looked up in _cards first: once the slot is gone, the lookup gives an empty
      // one and a late signal is ignored. The old height is forgotten before the change is
      // announced, so the row is measured afresh.
      connect(eventCard, &FeedEventCard::heightForWidthChanged, this, [this, key] {
        const FeedCardSlot slot = _cards.value(key);
        if (!slot.frame || !slot.index.isValid()) return;
        _delegate->forget(key);
        _delegate->heightChanged(slot.index);
      });
    }
    // The card knows its height exactly; the estimate made without it goes.
    _delegate->forget(entry.get());
    _delegate->heightChanged(index);
  }
  // No path above returns while the flag is set. A return added there would have to clear it, or
  // no card would be made or dropped again.
  _syncingCards = false;
}

void SocialFeedScreen::_retranslateRefreshButton() {
  _refreshButton->setToolTip(
      AppLocalizations::pair(QStringLiteral("Obnovit"), QStringLiteral("Refresh")));
  _refreshButton->setAccessibleName(_refreshButton->toolTip());
}

void SocialFeedScreen::_recolorRefreshButton() {
  _refreshButton->setIcon(
      makeMaterialIcon(u"refresh", Theme::instance().colors().onSurfaceVariant));
}

// Texts set once in the constructor are set again here. _updateState() renews the title and the
// empty text, including the filter's name in it.
void SocialFeedScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::LanguageChange || !_model) return;
  _retranslateRefreshButton();
  setAutoRefreshEnabled(_autoRefreshOn);
  _list->setAccessibleName(
      AppLocalizations::pair(QStringLiteral("Nástěnka"), QStringLiteral("Noticeboard")));
  _updateState();
}

void SocialFeedScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _placeOverlays();
}

// Places what no layout manages. The first three use the viewport's coordinates, the dial and the
// top button the screen's. On a screen of 400 by 800 with a dial of 56 by 56, the dial lands at
// (328, 728) and the 40-pixel top button at (336, 680), 8 pixels above it, both centred on x =
// 356.
void SocialFeedScreen::_placeOverlays() {
  const QRect area = _list->viewport()->rect();
  _empty->setGeometry(area);
  _offlineView->setGeometry(area);
  _spinner->move(area.center() - QPoint(_spinner->width() / 2, _spinner->height() / 2));
  const int right = width() - 16;
  const QSize dial = _actionDial->sizeHint();
  _actionDial->setGeometry(right - dial.width(), height() - 16 - dial.height(), dial.width(),
                           dial.height());
  // Placed hidden too: it shows on a scroll, which does not lay the page out again.
  _topButton->move(right - 8 - _topButton->width(), _actionDial->y() - 8 - _topButton->height());
  // Raised last, so that both stay above the list they float over.
  _actionDial->raise();
  _topButton->raise();
}
