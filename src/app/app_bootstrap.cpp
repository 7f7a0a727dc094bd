#include "app_bootstrap.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QtGlobal>
#include <stdexcept>
#include <utility>

#include "game_notification_tap_handler.h"
#include "platform/secure_store/secure_store.h"
#include "services/auth/auth_service.h"
#include "services/explorer/explorer_sync_forwarder.h"
#include "services/sync/background_sync_service.h"
#include "services/watch/wear_bridge.h"
#include "services/watch/wear_message_dispatcher.h"
#include "utils/spawn.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/theme.h"

AppBootstrap::AppBootstrap(std::unique_ptr<StartupLogger> logger) : _logger(std::move(logger)) {}

QCoro::Task<void> AppBootstrap::runStartupStep(const QString& name, QCoro::Task<void> step) {
  try {
    co_await std::move(step);
    _logger->log(name + QStringLiteral(" OK"));
  } catch (...) {
    _logger->log(name + QStringLiteral(" ERROR: ") + exceptionText(std::current_exception()));
  }
}

QCoro::Task<std::unique_ptr<AppContext>> AppBootstrap::init() {
  _logger->start();
  // The QApplication exists before init runs (main makes it); this line marks that the toolkit is
  // ready.
  _logger->log(QStringLiteral("UI toolkit ready (Qt %1)").arg(QString::fromLatin1(qVersion())));
  // The keyring's first answer takes longer than the steps before the sign-in check: ask now.
  AuthService::readAheadSession();

  co_await _initializeBackgroundSync();

  auto database = std::make_unique<DatabaseService>();
  co_await _initializeDatabase(*database);

  auto deviceInfo = std::make_unique<DeviceInfoService>();
  co_await _initializeDeviceInfo(*deviceInfo);

  auto settings = std::make_unique<SettingsService>();
  const std::optional<QString> serverUrl = co_await settings->getServerUrl();

  std::unique_ptr<AppServiceGraph> graph = co_await AppServiceGraph::create(
      std::move(database), std::move(deviceInfo), serverUrl, std::move(settings));
  AuthProvider* auth = graph->providers.authProvider.get();

  // The sign-in check may wait for the keyring: the theme the window applies first is applied
  // meanwhile (the check runs up to its first wait before the theme, its result is awaited after).
  QCoro::Task<void> signInCheck = auth->checkAuthStatus();
  Theme::instance().setMode(graph->providers.settingsProvider->themeMode());
  if (auth->isRestoring()) {
    // The account remembered as signed in here is shown from its local data while the keyring
    // answers: the first screen is built meanwhile, and the answer is awaited after its frame
    // (finishSignInCheck), before anything starts for the account.
    _signInCheck.emplace(std::move(signInCheck));
  } else {
    // The main thread is idle until the keyring answers: the first screen's fonts load meanwhile,
    // and stop loading when the answer comes.
    QObject warming;
    warmFonts(&warming,
              QList<QFont>{CollapsibleHeaderScaffold::expandedTitleFont()} + Theme::typeScale());
    co_await std::move(signInCheck);
    _logSignInCheck(*auth);
  }

  auto deepLinks = std::make_unique<DeepLinkController>();
  auto shareIntents = std::make_unique<ShareIntentController>();

  // Set before any request can go out, the remembered account's screen's included.
  graph->core.api->onUnauthorized = [auth] {
    spawn(auth->logoutEndedSession(), QStringLiteral("onUnauthorized"));
  };

  // The log tells the steps in their order, the sign-in check before them: with the check still
  // waiting for the keyring they run once it has answered (finishSignInCheck).
  if (!_signInCheck) co_await _stepsAfterSignInCheck(*graph);

  auto lifecycle = std::make_unique<AuthLifecycleManager>(
      auth, graph->providers.chatProvider.get(), graph->providers.gameProvider.get(),
      graph->providers.notificationProvider.get(), graph->features.pushNotifications.get(),
      graph->providers.updateProvider.get(), graph->features.updates.get());
  auto runtime = std::make_unique<AppRuntime>(
      lifecycle.get(), graph->features.pushCoordinator.get(), deepLinks.get(), shareIntents.get());
  co_return std::make_unique<AppContext>(std::move(graph), std::move(deepLinks),
                                         std::move(shareIntents), std::move(lifecycle),
                                         std::move(runtime));
}

void AppBootstrap::_logSignInCheck(const AuthProvider& auth) {
  _logger->log(QStringLiteral("checkAuthStatus OK: isAuthenticated=") +
               (auth.isAuthenticated() ? QStringLiteral("true") : QStringLiteral("false")));
}

QCoro::Task<void> AppBootstrap::_stepsAfterSignInCheck(AppServiceGraph& graph) {
  co_await _initializeLocalNotifications(*graph.features.localNotifications);
  GameNotificationTapHandler gameTaps;
  co_await gameTaps.init();
  co_await _registerPeriodicBackgroundSync();
  co_await _initializeWearBridge(graph);
}

QCoro::Task<void> AppBootstrap::finishSignInCheck(AppContext& context) {
  if (!_signInCheck) co_return;
  QCoro::Task<void> check = std::move(*_signInCheck);
  _signInCheck.reset();
  bool refused = false;
  try {
    co_await std::move(check);
  } catch (const SecureStoreError&) {
    // The window is up: a keyring that refused to answer leaves the sign-in screen, not an
    // ended process (the check has signed out).
    _logger->log(QStringLiteral("checkAuthStatus ERROR: ") +
                 exceptionText(std::current_exception()));
    refused = true;
  }
  if (!refused) _logSignInCheck(*context.authProvider());
  co_await _stepsAfterSignInCheck(context.graph());
  // The window showed the remembered account, taking no input, while the keyring answered: the
  // user interface starts now.
  if (std::exchange(_uiStartHeld, false)) _logUiStart();
}

void AppBootstrap::beforeRunApp() {
  if (_signInCheck) {
    _uiStartHeld = true;
    return;
  }
  _logUiStart();
}

void AppBootstrap::_logUiStart() { _logger->log(QStringLiteral("Showing the main window")); }

QCoro::Task<void> AppBootstrap::afterRunApp(AppContext& context) {
  co_await context.runtime->start();
}

QCoro::Task<void> AppBootstrap::_initializeBackgroundSync() {
  co_await runStartupStep(QStringLiteral("BackgroundSyncService.initialize"),
                          BackgroundSyncService::initialize());
}

QCoro::Task<void> AppBootstrap::_initializeDatabase(DatabaseService& database) {
  co_await runStartupStep(QStringLiteral("DatabaseService"), database.init());
}

QCoro::Task<void> AppBootstrap::_initializeDeviceInfo(DeviceInfoService& deviceInfo) {
  co_await runStartupStep(QStringLiteral("DeviceInfoService"), deviceInfo.init());
}

QCoro::Task<void> AppBootstrap::_initializeLocalNotifications(
    LocalNotificationService& notifications) {
  // A desktop without a notification service is how that desktop is set up, not a fault of the
  // start: the toasts stay off for the run, and the line says so as information.
  // Any other failure is a guarded step's: logged as an error, and the start goes on.
  try {
    co_await notifications.init();
    _logger->log(QStringLiteral("LocalNotificationService OK"));
  } catch (const std::runtime_error& error) {
    _logger->log(QStringLiteral("LocalNotificationService: desktop toasts off (%1)")
                     .arg(QString::fromUtf8(error.what())));
  } catch (...) {
    _logger->log(QStringLiteral("LocalNotificationService ERROR: ") +
                 exceptionText(std::current_exception()));
  }
}

QCoro::Task<void> AppBootstrap::_registerPeriodicBackgroundSync() {
  co_await runStartupStep(QStringLiteral("BackgroundSyncService.registerPeriodicSync"),
                          BackgroundSyncService::registerPeriodicSync());
}

namespace {
QCoro::Task<void> setUpWearBridge(ApiService* api) {
  WearBridge::init(api);
  // Sessions recorded on the watch go straight to the server (nothing of them is kept here).
  wear_messages::setExplorerForwarder(&forwardExplorerSession);
  co_await WearBridge::registerBackgroundCallback();
  spawn(WearBridge::reprocessPendingSessions(),
        QStringLiteral("WearBridge.reprocessPendingSessions"), ErrorKind::caught);
}
}  // namespace

QCoro::Task<void> AppBootstrap::_initializeWearBridge(AppServiceGraph& graph) {
  co_await runStartupStep(QStringLiteral("WearBridge.init"), setUpWearBridge(graph.core.api.get()));
}
