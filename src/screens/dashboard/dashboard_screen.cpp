#include "screens/dashboard/dashboard_screen.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_provider_registry.h"
#include "app/router_routes.h"
#include "l10n/app_localizations.h"
#include "navigation/router.h"
#include "providers/arcade_score_provider.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/karma_provider.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "screens/campers/add_edit_camper_screen.h"
#include "services/api/api_service.h"
#include "services/arcade/arcade_score_service.h"
#include "services/auth/auth_service.h"
#include "services/diary/events_list_service.h"
#include "utils/spawn.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/dashboard/dashboard_karma_cards.h"
#include "widgets/dashboard/dashboard_user_switch_dialog.h"
#include "widgets/diary/dashboard_recent_events.h"
#include "widgets/diary/event_avatar.h"

DashboardScreen::DashboardScreen(AuthProvider* auth, QWidget* parent)
    : QWidget(parent), _auth(auth) {
  setObjectName(QStringLiteral("DashboardScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);

  auto* header = new QHBoxLayout;
  _title = new QLabel(this);
  _title->setFont(Theme::font(TextStyle::HeadlineSmall));
  header->addWidget(_title, 1);
  _logout = new QPushButton(this);
  _logout->setObjectName(QStringLiteral("logoutButton"));
  connect(_logout, &QPushButton::clicked, this,
          [this] { spawn(_auth->logout(), QStringLiteral("DashboardScreen.logout")); });
  header->addWidget(_logout);
  layout->addLayout(header);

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
      this);
  layout->addWidget(_recentEvents);
  if (AppProviderRegistry* registry = AppProviderRegistry::instance()) {
    auto* karma = new DashboardKarmaSection(registry->read<KarmaProvider>(), _auth,
                                            registry->read<SettingsProvider>(), this);
    karma->openPerson = [](qint64 id) { pushTo(QStringLiteral("/home/persons/%1").arg(id)); };
    karma->editCamper = [](const Camper& camper) {
      spawn(openCamperForm(camper), QStringLiteral("DashboardScreen.editCamper"));
    };
    layout->addWidget(karma);
  }
  if (AppProviderRegistry* registry = AppProviderRegistry::instance()) {
    spawn(_readToken(registry->read<AuthService>()), QStringLiteral("DashboardScreen.token"));
  }
  // The stored events are read, and the first sync asked for, once the card has painted its
  // loading state: with many thousands stored, reading them first would hold back the first frame.
  _recentEvents->setState({}, true, _reactions);
  _recentEvents->installEventFilter(this);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* grid = new QGridLayout(list);
  int index = 0;
  for (const AppRoute& route : homeRoutes()) {
    const QString location = QStringLiteral("/home/") + route.path;
    if (route.path.contains(u':')) continue;  // needs an id from somewhere else
    auto* button = new QPushButton(route.path, list);
    button->setAccessibleName(location);
    connect(button, &QPushButton::clicked, this, [location] { pushTo(location); });
    grid->addWidget(button, index / 4, index % 4);
    ++index;
  }
  grid->setRowStretch(index / 4 + 1, 1);
  scroll->setWidget(list);
  layout->addWidget(scroll, 1);
  _retranslate();
}

void DashboardScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first showing asks once its frame is out (_afterFirstPaint).
  if (_painted) _checkUserSwitchSoon();
}

void DashboardScreen::_checkUserSwitchSoon() {
  // After the frame: the previous user's queued changes must not go out under this user. An
  // unanswered question comes back every time the dashboard is shown.
  QTimer::singleShot(0, this, [this] {
    if (_askingUserSwitch) return;
    spawn(_handleUserSwitch(), QStringLiteral("DashboardScreen.userSwitch"));
  });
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
  if (AppProviderRegistry* registry = AppProviderRegistry::instance()) {
    for (ChangeNotifier* holder :
         {static_cast<ChangeNotifier*>(registry->read<DataProvider>()),
          static_cast<ChangeNotifier*>(registry->read<SyncProvider>()),
          static_cast<ChangeNotifier*>(registry->read<SettingsProvider>())}) {
      connect(holder, &ChangeNotifier::changed, this, [this] { _updateRecentEvents(); });
    }
  }
  _updateRecentEvents();
  if (auto* karma = findChild<DashboardKarmaSection*>(); karma && AppProviderRegistry::instance())
    karma->start(AppProviderRegistry::instance()->read<DataProvider>());
  if (isVisible()) _checkUserSwitchSoon();
}

DashboardScreen::~DashboardScreen() = default;

QCoro::Task<void> DashboardScreen::_handleUserSwitch() {
  QPointer<DashboardScreen> self(this);
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) co_return;
  if (!_auth->userSwitched()) {
    _syncOnce();
    co_return;
  }
  DataProvider* data = registry->read<DataProvider>();
  ArcadeScoreProvider* arcade = registry->read<ArcadeScoreProvider>();
  // Unsent game results are queued changes too.
  const int count = data->pendingChangesCount() + (arcade ? arcade->pendingCount() : 0);
  if (count <= 0) {
    // Nothing of the previous user waits to be sent; their game history and saved games are not
    // this user's to see.
    if (arcade && arcade->service()) arcade->service()->clearUserData();
    _auth->clearUserSwitchFlag();
    _syncOnce();
    co_return;
  }
  const QString previous = _auth->previousUserName().value_or(AppLocalizations::pair(
      QStringLiteral("předchozí uživatel"), QStringLiteral("previous user")));
  const QString current = _auth->userName().value_or(
      AppLocalizations::pair(QStringLiteral("nový uživatel"), QStringLiteral("new user")));
  _askingUserSwitch = true;
  const std::optional<DashboardUserSwitchAction> action =
      co_await showDashboardUserSwitchPendingChangesDialog(this, count, previous, current);
  if (!self) co_return;
  _askingUserSwitch = false;
  // No answer: nothing is deleted, and the flag stays, which keeps sync runs held back until the
  // question is answered.
  if (!action) co_return;
  AuthProvider* auth = _auth;
  if (*action == DashboardUserSwitchAction::logout) {
    co_await auth->logoutAndRestorePreviousUser();
    auth->clearUserSwitchFlag();
    goTo(QStringLiteral("/login"));
    co_return;
  }
  const QStringList failed = co_await clearPreviousUserChanges(data);
  auth->clearUserSwitchFlag();
  if (self) self->_syncOnce();
  if (self && !failed.isEmpty()) {
    showSnackBar(self,
                 AppLocalizations::pair(QStringLiteral("Některé soubory se nepodařilo smazat"),
                                        QStringLiteral("Some files could not be deleted")),
                 SnackBarVariant::Error);
  }
}

QCoro::Task<void> DashboardScreen::_readToken(AuthService* auth) {
  QPointer<DashboardScreen> self(this);
  QCoro::Task<std::optional<QString>> reading = auth->getAccessToken();
  const std::optional<QString> token = co_await std::move(reading);
  if (!self) co_return;
  _images->setToken(token);
  if (auto* karma = findChild<DashboardKarmaSection*>()) karma->setAccessToken(token);
  _recentEvents->update();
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
        if (auto* karma = self ? self->findChild<DashboardKarmaSection*>() : nullptr)
          karma->refresh();
      }(sync, year, QPointer<DashboardScreen>(this)),
      QStringLiteral("DashboardScreen.sync"));
}

void DashboardScreen::_updateRecentEvents() {
  if (!_painted) return;
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) {
    _recentEvents->setState({}, false, _reactions);
    return;
  }
  const std::optional<int> year = registry->read<SettingsProvider>()->selectedYear();
  const bool syncing = registry->read<SyncProvider>()->status() == SyncStatus::syncing;
  _recentEvents->setState(registry->read<DataProvider>()->getRecentEvents(year), syncing,
                          _reactions);
}

void DashboardScreen::_fetchMissingReactions(const QList<std::shared_ptr<Event>>& events) {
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
  // A failed fetch is stored as no reactions, so it is not asked again on every frame.
  _reactions.insert(eventId, counts.value_or(ReactionCounts{}));
  if (counts && !counts->isEmpty()) _updateRecentEvents();
}

void DashboardScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

void DashboardScreen::_retranslate() {
  _title->setText(QStringLiteral("ORVIK"));
  _logout->setText(
      AppLocalizations::pair(QStringLiteral("Odhlásit se"), QStringLiteral("Sign out")));
}
