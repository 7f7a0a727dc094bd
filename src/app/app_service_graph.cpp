/*
 * Builds the service graph in three stages: the core services, then the features on top of them,
 * then the providers on top of both. Each object is owned by a unique_ptr in its struct, and later
 * objects get raw pointers to earlier ones, so the construction order is a dependency order.
 * Moving the structs into the graph moves only the owning pointers, so the raw pointers handed out
 * stay valid. The graph's members are destroyed in reverse order, providers first and core last,
 * so users go before what they point to.
 */
#include "app_service_graph.h"

#include <QPointer>

#include "navigation/game_navigation_controller.h"
#include "platform/preferences/preference_store.h"
#include "services/sync/qr_scan_sync_service.h"

AppCoreServices AppCoreServices::create(std::unique_ptr<DatabaseService> database,
                                        std::unique_ptr<DeviceInfoService> deviceInfo,
                                        std::optional<QString> serverUrl,
                                        std::unique_ptr<SettingsService> settings) {
  AppCoreServices core;
  core.database = std::move(database);
  core.deviceInfo = std::move(deviceInfo);
  // Must exist before the server client below, which takes its raw pointer together with that of
  // deviceInfo.
  core.authService = std::make_unique<AuthService>();
  core.settings = std::move(settings);
  // The server client also makes a stored URL ApiConfig's current base URL.
  core.api = std::make_unique<ApiService>(core.authService.get(), core.deviceInfo.get(),
                                          std::move(serverUrl));
  return core;
}

// The coroutine keeps a reference to core across its one suspension, so the caller's object must
// stay alive and in place until the task completes. The pointers taken from it here rely on the
// same rule.
QCoro::Task<AppFeatureServices> AppFeatureServices::create(AppCoreServices& core) {
  ApiService* api = core.api.get();
  DatabaseService* database = core.database.get();
  AuthService* tokens = core.authService.get();

  AppFeatureServices features;
  features.arcadeScores = std::make_unique<ArcadeScoreService>(api, database);
  features.stopwatch = std::make_unique<StopwatchService>(api, database);
  // The only point that can suspend or pass on a stored failure. The services made so far are then
  // owned by the local struct and are freed if an exception leaves.
  std::shared_ptr<PreferenceStore> preferences = co_await PreferenceStore::getInstance();
  features.wordPools = std::make_unique<WordPoolService>(api, std::move(preferences));
  // The user id is read through the getter when it is called, not fixed here, so a sign-in or
  // sign-out after start-up is taken into account.
  features.errorReports = std::make_unique<ErrorReportService>(
      api, database, core.deviceInfo.get(), [tokens] { return tokens->getUserId(); });
  // The application's one: the sync run, the game page's holder and a background run share it.
  std::shared_ptr<QrScanSyncService> qrScanSync = QrScanSyncService::makeApplications(api);
  // Comes after the scores, the stopwatch and the error reports, because it takes their raw
  // pointers; made earlier, it would get null ones.
  features.sync = std::make_unique<SyncService>(api, database, features.arcadeScores.get(),
                                                features.stopwatch.get(),
                                                features.errorReports.get(), std::move(qrScanSync));
  features.pushNotifications = std::make_unique<PushNotificationService>();
  features.chatSocket = std::make_unique<ChatSocketService>(tokens, api);
  features.pushCoordinator =
      std::make_unique<PushNotificationCoordinator>(features.pushNotifications.get());
  features.localNotifications = std::make_unique<LocalNotificationService>();
  features.updates = std::make_unique<UpdateService>();
  co_return features;
}

AppProviderBundle AppProviderBundle::create(AppCoreServices& core, AppFeatureServices& features,
                                            const std::optional<QString>& serverUrl) {
  ApiService* api = core.api.get();
  AppProviderBundle bundle;
  bundle.notificationProvider = std::make_unique<NotificationProvider>(api);
  bundle.notificationProvider->setLocalNotificationService(features.localNotifications.get());
  bundle.authProvider = std::make_unique<AuthProvider>(core.authService.get(), api);
  // What the screens read of the queues is the signed-in owner's alone.
  QPointer<AuthProvider> auth(bundle.authProvider.get());
  // Asks the provider at each call, so the answer follows sign-in and sign-out. Once the provider
  // is gone the QPointer is null and the answer is a default DataOwners.
  const DataOwnersNow owners = [auth] { return auth ? auth->dataOwners() : DataOwners(); };
  // Known from the sign-in: no stamp and no send waits for the keyring to say who is signed in.
  installDataOwnersNow(bundle.authProvider.get(), owners);
  features.arcadeScores->setOwners(owners);
  features.stopwatch->setOwners(owners);
  bundle.settingsProvider = std::make_unique<SettingsProvider>(core.settings.get(), api, serverUrl);
  bundle.updateProvider = std::make_unique<UpdateProvider>();
  bundle.gameProvider = std::make_unique<GameProvider>(api, core.database.get());
  setGameNavigationProvider(bundle.gameProvider.get());
  bundle.chatProvider =
      std::make_unique<ChatProvider>(api, core.authService.get(), features.chatSocket.get());
  return bundle;
}

QCoro::Task<std::unique_ptr<AppServiceGraph>> AppServiceGraph::create(
    std::unique_ptr<DatabaseService> database, std::unique_ptr<DeviceInfoService> deviceInfo,
    std::optional<QString> serverUrl, std::unique_ptr<SettingsService> settings) {
  // On the heap from the start, so graph->core keeps its address while the feature stage is
  // suspended on a reference to it.
  auto graph = std::make_unique<AppServiceGraph>();
  // serverUrl is copied here, not moved, because the provider stage below still reads it; the
  // three services are moved, as nothing uses them afterwards.
  graph->core = AppCoreServices::create(std::move(database), std::move(deviceInfo), serverUrl,
                                        std::move(settings));
  graph->features = co_await AppFeatureServices::create(graph->core);
  graph->providers = AppProviderBundle::create(graph->core, graph->features, serverUrl);
  co_return graph;
}
