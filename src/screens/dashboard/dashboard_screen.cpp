#include "screens/dashboard/dashboard_screen.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "config/server_origin.h"
#include "l10n/app_localizations.h"
#include "models/dashboard/dashboard_server_config.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "providers/arcade_score_provider.h"
#include "providers/auth/auth_provider.h"
#include "providers/chat_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/karma_provider.h"
#include "providers/notification_provider.h"
#include "providers/server_change.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "providers/update_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/campers/add_edit_camper_screen.h"
#include "screens/diary/add_event_screen.h"
#include "services/api/api_service.h"
#include "services/arcade/arcade_score_service.h"
#include "services/auth/auth_service.h"
#include "services/diary/events_list_service.h"
#include "services/update/update_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/requested_sync.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/dashboard/dashboard_cards.h"
#include "widgets/dashboard/dashboard_karma_cards.h"
#include "widgets/dashboard/dashboard_quick_actions.h"
#include "widgets/dashboard/dashboard_update_banner.h"
#include "widgets/dashboard/dashboard_user_switch_dialog.h"
#include "widgets/diary/dashboard_recent_events.h"
#include "widgets/diary/event_avatar.h"

namespace {

QPointer<ConnectivityProvider>& dashboardConnectivityForTests() {
  static QPointer<ConnectivityProvider> connectivity;
  return connectivity;
}

}  // namespace

DashboardContentData dashboardContentData(const DataProvider& data, std::optional<int> year,
                                          const std::optional<QString>& userId) {
  DashboardContentData content;
  content.camper = data.getCamperByUserId(userId);
  content.personSummary = data.getPersonSummaryByUserId(userId);
  if (userId) {
    bool ok = false;
    const qint64 personId = userId->toLongLong(&ok);
    content.ownEvents = int(data.getEventsForPerson(ok ? personId : 0, year).size());
  }
  content.recentEvents = data.getRecentEvents(year);
  return content;
}

void DashboardScreen::setConnectivityForTests(ConnectivityProvider* connectivity) {
  dashboardConnectivityForTests() = connectivity;
}

DashboardScreen::DashboardScreen(AuthProvider* auth, QWidget* parent)
    : QWidget(parent), _auth(auth) {
  setObjectName(QStringLiteral("DashboardScreen"));
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _scaffold = new CollapsibleHeaderScaffold(QString(), nullptr, this);
  outer->addWidget(_scaffold);

  _actions = new DashboardAppBarActions(
      {[] { pushTo(QStringLiteral("/home/pending")); },
       [] { pushTo(QStringLiteral("/home/notifications")); },
       [this] { spawn(_handleManualSync(), QStringLiteral("DashboardScreen.sync")); },
       [] { pushTo(QStringLiteral("/home/settings")); },
       [this] { spawn(_handleLogout(), QStringLiteral("DashboardScreen.logout")); }});
  _scaffold->setActions({_actions});
  _speedDial = new DashboardSpeedDial([this] { _toggleSpeedDial(); }, [this] { _openAddEvent(); },
                                      [this] { _openAddCamper(); });
  _scaffold->setFloatingActionButton(_speedDial);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  _enrollment = new QFrame(body);
  _enrollment->setObjectName(QStringLiteral("enrollmentBanner"));
  _enrollment->setProperty("role", QStringLiteral("filledCard"));
  auto* enrollmentRow = new QHBoxLayout(_enrollment);
  enrollmentRow->addWidget(new MaterialIconLabel(QStringLiteral("shield"), 24,
                                                 Theme::instance().colors().primary, _enrollment));
  _enrollmentText = new QLabel(_enrollment);
  _enrollmentText->setWordWrap(true);
  enrollmentRow->addWidget(_enrollmentText, 1);
  auto* gotIt = new QPushButton(_enrollment);
  gotIt->setObjectName(QStringLiteral("enrollmentGotIt"));
  gotIt->setFlat(true);
  connect(gotIt, &QPushButton::clicked, this, [this] {
    _auth->clearEnrollmentFlag();
    _updateHeader();
  });
  enrollmentRow->addWidget(gotIt);
  column->addWidget(_enrollment);

  UpdateProvider* updates = registry ? registry->read<UpdateProvider>() : nullptr;
  if (updates) _updateBanner = new DashboardUpdateBanner(updates);
  _banners = new DashboardStatusBanners(_updateBanner, body);
  column->addWidget(_banners);

  _stack = new QStackedWidget(body);
  _content = new DashboardContentList(_stack);
  _initialSync = new DashboardInitialSyncScreen(_stack);
  _empty = new QLabel(_stack);
  _empty->setObjectName(QStringLiteral("dashboardEmpty"));
  _empty->setAlignment(Qt::AlignCenter);
  _stack->addWidget(_content);
  _stack->addWidget(_initialSync);
  _stack->addWidget(_empty);
  column->addWidget(_stack, 1);
  // The pull-to-refresh wrapper first: it takes the scroll area in, and moving it while it already
  // holds the body would restyle every widget of the body.
  _scaffold->setOnRefresh([this]() -> QCoro::Task<void> { return _handleManualSync(); });
  _scaffold->setBody(body);

  SettingsProvider* settings = registry ? registry->read<SettingsProvider>() : nullptr;
  _quickActions = new DashboardQuickActions(settings, _content->itemHost());
  _images = std::make_unique<AvatarImages>();
  // The data holder is looked up only when an avatar is painted: making it reads every stored
  // camper and event, which must not hold back the first frame.
  const CamperLookup camper = [](qint64 id) -> std::shared_ptr<Camper> {
    AppProviderRegistry* registry = AppProviderRegistry::instance();
    return registry ? registry->read<DataProvider>()->getCamper(id) : nullptr;
  };
  _recentEvents = new DashboardRecentEvents(
      EventAvatarSources{camper, _images.get()},
      [this](const QList<std::shared_ptr<Event>>& events) { _fetchMissingReactions(events); },
      [](std::shared_ptr<Event> event) {
        pushTo(QStringLiteral("/home/events/") + QString::number(event->nId), Event(*event));
      },
      _content->itemHost());
  _placeKarmaCards();
  // Until the first frame is out the content is the quick actions and the recent events in their
  // loading state; the stored data is read after that frame.
  _content->setItems(
      {nullptr, _quickActions, _karmaUserCard, _liveKarmaCard, _recentEvents, nullptr, nullptr});
  _recentEvents->setState({}, true, _reactions);
  _recentEvents->installEventFilter(this);
  _updateQuickActions();

  if (settings) connect(settings, &ChangeNotifier::changed, this, [this] { _updateContent(); });
  if (updates) connect(updates, &ChangeNotifier::changed, this, [this] { _updateBanners(); });
  if (registry) {
    ChangeNotifier* chat = registry->read<ChatProvider>();
    if (chat) connect(chat, &ChangeNotifier::changed, this, [this] { _updateQuickActions(); });
    ChangeNotifier* notifications = registry->read<NotificationProvider>();
    if (notifications)
      connect(notifications, &ChangeNotifier::changed, this, [this] { _updateHeader(); });
  }
  connect(_auth, &ChangeNotifier::changed, this, [this] {
    _updateHeader();
    _updateContent();
  });
  _retranslate();
  _updateHeader();
  _updateBanners();
}

DashboardScreen::~DashboardScreen() = default;

void DashboardScreen::_placeKarmaCards() {
  // The karma card of the signed-in user (left column) and the live karma of the camp (right
  // column); the section that loads them stays hidden and hands over the personal statistics
  // card whenever it makes a new one.
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) return;
  _karma = new DashboardKarmaSection(registry->read<KarmaProvider>(), _auth,
                                     registry->read<SettingsProvider>(), this);
  _karma->hide();
  _karma->openPerson = [](qint64 id) { pushTo(QStringLiteral("/home/persons/%1").arg(id)); };
  _karma->editCamper = [](const Camper& camper) {
    spawn(openCamperForm(camper), QStringLiteral("DashboardScreen.editCamper"));
  };
  _karma->placeStats = [this](QWidget* card) {
    _personalStats = card;
    _updateContent();
  };
  _karmaUserCard = _karma->userCard();
  _liveKarmaCard = _karma->liveCard();
}

DashboardKarmaUserCard* DashboardScreen::karmaUserCard() const {
  return _karma ? _karma->userCard() : nullptr;
}

QString DashboardScreen::shownBody() const {
  if (_stack->currentWidget() == _initialSync) return QStringLiteral("initialSync");
  if (_stack->currentWidget() == _empty) return QStringLiteral("empty");
  return QStringLiteral("content");
}

void DashboardScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first showing asks once its frame is out (_afterFirstPaint).
  if (_painted) _checkUserSwitchSoon();
}

bool DashboardScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _recentEvents && event->type() == QEvent::Paint && !_painted) {
    _recentEvents->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] { _afterFirstPaint(); });
  }
  return QWidget::eventFilter(watched, event);
}

void DashboardScreen::_afterFirstPaint() {
  if (_painted) return;
  _painted = true;
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) return;
  for (ChangeNotifier* holder : {static_cast<ChangeNotifier*>(registry->read<DataProvider>()),
                                 static_cast<ChangeNotifier*>(registry->read<SyncProvider>())}) {
    connect(holder, &ChangeNotifier::changed, this, [this] {
      _updateHeader();
      _updateBanners();
      _updateContent();
    });
  }
  _connectivity = dashboardConnectivityForTests() ? dashboardConnectivityForTests().data()
                                                  : registry->read<ConnectivityProvider>();
  if (_connectivity) {
    _wasOnline = _connectivity->isOnline();
    connect(_connectivity, &ChangeNotifier::changed, this, [this] { _onConnectivityChanged(); });
  }
  _updateHeader();
  _updateBanners();
  _updateContent();
  _startAccountWorkWhenConfirmed();
}

void DashboardScreen::_startAccountWorkWhenConfirmed() {
  if (!_auth->isRestoring()) {
    _startAccountWork();
    return;
  }
  _accountConfirmation = connect(_auth, &ChangeNotifier::changed, this, [this] {
    if (_auth->isRestoring()) return;
    disconnect(_accountConfirmation);
    // Signed out instead: the sign-in screen replaces this page, and nothing was asked for.
    if (!_auth->isAuthenticated()) return;
    // The rows shown meanwhile ask for their reactions now.
    _updateContent();
    _startAccountWork();
  });
}

void DashboardScreen::_startAccountWork() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) return;
  // The first sync comes before the rest unless the previous user's queued changes wait for an
  // answer: they must not go out under this user's name first.
  if (!_auth->userSwitched()) _syncOnce();
  if (UpdateService* service = registry->read<UpdateService>()) {
    spawn(registry->read<UpdateProvider>()->check(service),
          QStringLiteral("DashboardScreen.update"), ErrorKind::caught);
  }
  spawn(_fetchServerQuickActions(), QStringLiteral("DashboardScreen.me"), ErrorKind::caught);
  // Starting the section loads the karma cards once.
  if (_karma) _karma->start(registry->read<DataProvider>());
  spawn(_readToken(registry->read<AuthService>()), QStringLiteral("DashboardScreen.token"));
  if (isVisible()) _checkUserSwitchSoon();
}

void DashboardScreen::_checkUserSwitchSoon() {
  // A remembered account not yet confirmed is asked nothing: the answer may be another account.
  if (_auth->isRestoring()) return;
  // After the frame. An unanswered question comes back every time the dashboard is shown.
  QTimer::singleShot(0, this, [this] {
    if (_askingUserSwitch) return;
    spawn(_handleUserSwitch(), QStringLiteral("DashboardScreen.userSwitch"));
  });
}

QCoro::Task<void> DashboardScreen::_handleUserSwitch() {
  QPointer<DashboardScreen> self(this);
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) co_return;
  if (!_auth->userSwitched()) {
    _syncOnce();
    co_return;
  }
  // One question at a time, and none while an answered one still deletes what it counted (the
  // flag is cleared only after the clear): another showing asks nothing until this exit ends.
  if (_askingUserSwitch) co_return;
  _askingUserSwitch = true;
  const auto asked = qScopeGuard([self] {
    if (self) self->_askingUserSwitch = false;
  });
  DataProvider* data = registry->read<DataProvider>();
  // While the switch is unanswered the stored owner is the previous one: what this account queued
  // meanwhile is its own, neither counted nor discarded here.
  QPointer<AuthProvider> auth(_auth);
  AccountExit exit;
  exit.data = data;
  exit.owner = _auth->dataOwners().stored;
  // The owner of the queued changes, as stored with them; the account signed in now is the other.
  const std::optional<QString> previous = _auth->previousUserName();
  const QString current = _auth->userName().value_or(tr2("nový uživatel", "new user"));
  // The changes are of the previous owner's server: one stored before servers were is this one.
  const QString server =
      serverDisplayName(_auth->previousUserOrigin().value_or(ApiConfig::currentBaseUrl()));
  exit.ask = [self, previous, current,
              server](const AccountItemCounts& count) -> QCoro::Task<AccountExitAnswer> {
    // Nothing of the previous user waits to be sent: what else they kept (game history, explored
    // cells, another server's cached records) is not this user's to see, and goes without a
    // question.
    if (count.total() <= 0 || !self)
      co_return self ? AccountExitAnswer::clear : AccountExitAnswer::cancel;
    const std::optional<DashboardUserSwitchAction> action =
        co_await showDashboardUserSwitchPendingChangesDialog(self, count, previous, current,
                                                             server);
    if (!self) co_return AccountExitAnswer::cancel;
    // No answer: nothing is deleted, and the flag stays, which keeps sync runs held back until the
    // question is answered.
    if (!action) co_return AccountExitAnswer::cancel;
    co_return *action == DashboardUserSwitchAction::logout ? AccountExitAnswer::keep
                                                           : AccountExitAnswer::clear;
  };
  exit.signOutKeeping = [auth]() -> QCoro::Task<void> {
    if (auth) co_await auth->logoutAndRestorePreviousUser();
  };
  // With nothing to ask on the same server, the diary's downloaded records stay: they are the
  // camp's, and the next run brings them up to date (the dashboard is not empty until then, nor
  // offline). Another server's go.
  const bool sameServer = !_auth->switchedServer();
  exit.keepsCachedRecords = [sameServer](const AccountItemCounts& count) {
    return sameServer && count.total() <= 0;
  };
  const AccountExitResult left = co_await leaveAccount(std::move(exit));
  if (left.answer == AccountExitAnswer::cancel) co_return;
  if (auth) auth->clearUserSwitchFlag();
  if (!self) co_return;
  if (left.answer == AccountExitAnswer::keep) {
    goTo(QStringLiteral("/login"));
    co_return;
  }
  _syncOnce();
  if (!left.failedFiles.isEmpty()) {
    showSnackBar(this,
                 tr2("Některé soubory se nepodařilo smazat", "Some files could not be deleted"),
                 SnackBarVariant::Error);
  }
}

void DashboardScreen::_syncOnce() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (_synced || !registry) return;
  _synced = true;
  SyncProvider* sync = registry->read<SyncProvider>();
  const std::optional<int> year = registry->read<SettingsProvider>()->selectedYear();
  spawn(
      [](SyncProvider* sync, std::optional<int> year,
         QPointer<DashboardScreen> self) -> QCoro::Task<void> {
        co_await sync->sync(false, year);
        // The karma cards load again once the sync this page started has ended.
        if (self) self->_refreshKarmaData(year);
      }(sync, year, QPointer<DashboardScreen>(this)),
      QStringLiteral("DashboardScreen.firstSync"));
}

void DashboardScreen::_onConnectivityChanged() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry || !_connectivity) return;
  // Only a connection that comes back: the holder also announces its first answer, which may be
  // the state it started with.
  const bool regained = _connectivity->isOnline() && !_wasOnline;
  _wasOnline = _connectivity->isOnline();
  if (!regained || !_auth->isAuthenticated()) return;
  const std::optional<int> year = registry->read<SettingsProvider>()->selectedYear();
  spawn(registry->read<SyncProvider>()->sync(false, year),
        QStringLiteral("DashboardScreen.connectivitySync"));
}

QCoro::Task<void> DashboardScreen::_fetchServerQuickActions() {
  QPointer<DashboardScreen> self(this);
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) co_return;
  ApiService* api = registry->read<ApiService>();
  QPointer<SettingsProvider> settings(registry->read<SettingsProvider>());
  const std::optional<Json> me = co_await api->fetchMe();
  if (!self || !settings || !me) co_return;
  const DashboardServerConfig config = buildDashboardServerConfig(*me);
  if (config.quickActions) {
    co_await settings->applyServerQuickActions(*config.quickActions);
    if (!self || !settings) co_return;
  }
  co_await settings->applyServerGamesConfig(config.games);
}

void DashboardScreen::_refreshKarmaData(std::optional<int> year) {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) return;
  Q_UNUSED(year);  // the section reads the selected year itself
  if (_karma) _karma->refresh();
}

QCoro::Task<void> DashboardScreen::_readToken(AuthService* auth) {
  QPointer<DashboardScreen> self(this);
  QCoro::Task<std::optional<QString>> reading = auth->getAccessToken();
  const std::optional<QString> token = co_await std::move(reading);
  if (!self) co_return;
  _accessToken = token;
  _images->setToken(token);
  if (_karma) _karma->setAccessToken(token);
  _recentEvents->update();
}

QCoro::Task<void> DashboardScreen::_handleManualSync() {
  QPointer<DashboardScreen> self(this);
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) co_return;
  const std::optional<int> year = registry->read<SettingsProvider>()->selectedYear();
  co_await runRequestedSync(this, registry->read<SyncProvider>(), year);
  if (!self) co_return;
  _refreshKarmaData(year);
  spawn(_fetchServerQuickActions(), QStringLiteral("DashboardScreen.me"), ErrorKind::caught);
}

QCoro::Task<void> DashboardScreen::_handleLogout() {
  QPointer<DashboardScreen> self(this);
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) co_return;
  QPointer<AuthProvider> auth(_auth);
  // Every holder's work stops first, then every queue counts: all of them are discarded below,
  // the open trail and the unsent waypoints among them.
  AccountExit exit;
  exit.data = registry->read<DataProvider>();
  exit.ask = [self](const AccountItemCounts& count) -> QCoro::Task<AccountExitAnswer> {
    if (!self) co_return AccountExitAnswer::cancel;
    const std::optional<bool> confirmed =
        co_await showDashboardLogoutConfirmationDialog(self, count);
    co_return self&& confirmed == true ? AccountExitAnswer::clear : AccountExitAnswer::cancel;
  };
  exit.signOut = [auth]() -> QCoro::Task<void> {
    if (auth) co_await auth->logout();
  };
  // Every queue with its files, not only the diary's: what stayed would go out under the next
  // user's name. A clearing that fails has deleted nothing, so the user stays signed in with every
  // change and is told; so is a sign-out that fails after the clearing.
  std::optional<QString> failure;
  AccountExitResult left;
  try {
    left = co_await leaveAccount(std::move(exit));
    if (!left.failedFiles.isEmpty()) {
      qWarning().noquote() << QStringLiteral("Queued files not deleted at sign-out: ") +
                                  left.failedFiles.join(QStringLiteral(", "));
    }
  } catch (const std::exception&) {
    failure = describeError(std::current_exception());
  }
  if (!self) co_return;
  if (failure) {
    showSnackBar(this, tr2("Odhlášení se nezdařilo: %1", "Sign-out failed: %1").arg(*failure),
                 SnackBarVariant::Error);
    co_return;
  }
  if (left.answer != AccountExitAnswer::clear) co_return;
  goTo(QStringLiteral("/login"));
}

void DashboardScreen::_toggleSpeedDial() {
  _speedDialOpen = !_speedDialOpen;
  _speedDial->setOpen(_speedDialOpen);
}

void DashboardScreen::_openAddEvent() {
  _speedDialOpen = false;
  _speedDial->setOpen(false);
  if (AppNavigator* navigator = appNavigatorKey()) {
    navigator->push(new AddEventScreen(AddEventScreen::Services::fromRegistry()),
                    navigator->currentLocation());
  }
}

void DashboardScreen::_openAddCamper() {
  _speedDialOpen = false;
  _speedDial->setOpen(false);
  spawn(openCamperForm(std::nullopt), QStringLiteral("DashboardScreen.addCamper"));
}

void DashboardScreen::_updateHeader() {
  const std::optional<QString>& name = _auth->userName();
  _scaffold->setTitle(name ? QStringLiteral("ORVIK - ") + *name
                           : QStringLiteral("ORVIK Dashboard"));
  _enrollment->setVisible(_auth->enrollmentRequired());
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) return;
  NotificationProvider* notifications = registry->read<NotificationProvider>();
  const qint64 unread = notifications ? notifications->unreadCount() : 0;
  if (!_painted) {
    _actions->setState(0, unread, false);
    return;
  }
  const bool syncing = registry->read<SyncProvider>()->status() == SyncStatus::syncing;
  // The signed-in owner's changes: another account's left on this device are not theirs to send.
  const std::optional<DataOwner> owner = _auth ? _auth->dataOwners().signedIn : std::nullopt;
  _actions->setState(allPendingChangesCount(registry->read<DataProvider>(), owner), unread,
                     syncing);
}

void DashboardScreen::_updateBanners() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  UpdateProvider* updates = registry ? registry->read<UpdateProvider>() : nullptr;
  const bool showUpdate = updates && updates->available() && !updates->dismissed();
  if (!_painted || !registry) {
    _banners->setState(showUpdate, true, false, std::nullopt);
    return;
  }
  SyncProvider* sync = registry->read<SyncProvider>();
  _banners->setState(showUpdate, sync->isOnline(), sync->status() == SyncStatus::syncing,
                     sync->currentStep());
}

void DashboardScreen::_updateQuickActions() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  ChatProvider* chat = registry ? registry->read<ChatProvider>() : nullptr;
  _quickActions->setActions(
      buildDashboardQuickActions(chat ? chat->totalUnread() : 0, [](const QString& key) {
        if (auto definition = dashboardQuickActionDefinition(key)) pushTo(definition->route);
      }));
}

void DashboardScreen::_updateContent() {
  if (!_painted) return;
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) return;
  DataProvider* data = registry->read<DataProvider>();
  SyncProvider* sync = registry->read<SyncProvider>();
  const bool syncing = sync->status() == SyncStatus::syncing;
  if (!data->summary()) {
    _initialSync->setStep(sync->currentStep());
    _stack->setCurrentWidget(syncing ? static_cast<QWidget*>(_initialSync) : _empty);
    return;
  }
  _stack->setCurrentWidget(_content);
  const std::optional<int> year = registry->read<SettingsProvider>()->selectedYear();
  const DashboardContentData content = dashboardContentData(*data, year, _auth->userId());
  // The summary and the last-sync line show only stored data: they are made with its first
  // reading, after the first frame, instead of beside the cards that frame shows.
  if (!_summary) {
    _summary = new DashboardSummaryCard(_content->itemHost());
    _lastSync = new DashboardLastSyncText(_content->itemHost());
    _summary->hide();
    _lastSync->hide();
  }
  const DashboardContentList::Items& items = _content->items();
  if (items.personalStats != _personalStats || !items.summary) {
    _content->setItems({_personalStats, _quickActions, _karmaUserCard, _liveKarmaCard,
                        _recentEvents, _summary, _lastSync});
  }
  _summary->setSummary(data->summary()->summary);
  _summary->show();
  _lastSync->setTime(sync->lastSyncTime());
  _recentEvents->setState(content.recentEvents, syncing, _reactions);
}

void DashboardScreen::_fetchMissingReactions(const QList<std::shared_ptr<Event>>& events) {
  // Asked once the keyring has confirmed the account (the page is filled again then).
  if (_auth->isRestoring()) return;
  // Only events with counts are done; an empty or failed answer is asked again after a later
  // update of the card.
  QHash<qint64, QVariant> fetched;
  for (auto it = _reactions.cbegin(); it != _reactions.cend(); ++it) fetched.insert(it.key(), {});
  for (const auto& event : pendingDashboardReactionEvents(events, _reactionsLoading, fetched)) {
    _reactionsLoading.insert(event->nId);
    spawn(_fetchReactions(event->nId), QStringLiteral("DashboardScreen.reactions"),
          ErrorKind::caught);
  }
}

QCoro::Task<void> DashboardScreen::_fetchReactions(qint64 eventId) {
  QPointer<DashboardScreen> self(this);
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) co_return;
  EventsListService service(registry->read<ApiService>(), registry->read<AuthService>());
  QCoro::Task<std::optional<ReactionCounts>> fetching = service.fetchReactionCounts(eventId);
  const std::optional<ReactionCounts> counts = co_await std::move(fetching);
  if (!self) co_return;
  _reactionsLoading.remove(eventId);
  if (!counts || counts->isEmpty()) co_return;
  _reactions.insert(eventId, *counts);
  _updateContent();
}

void DashboardScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

void DashboardScreen::_retranslate() {
  _enrollmentText->setText(
      tr2("Váš účet vyžaduje dvoufaktorové ověření. Doporučujeme si ho co nejdříve nastavit.",
          "Your account requires two-factor authentication. We recommend setting it up soon."));
  if (auto* gotIt = _enrollment->findChild<QPushButton*>(QStringLiteral("enrollmentGotIt")))
    gotIt->setText(tr2("Rozumím", "Got it"));
  _empty->setText(tr2("Žádná data k zobrazení", "No data to display"));
}
