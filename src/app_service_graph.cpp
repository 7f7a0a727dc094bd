/*
 * Builds the application's services in three stages: the core, the features on top of it, then the
 * providers that use both. Each stage fills a struct of owning pointers and passes plain pointers
 * to what already exists into the next constructors. The graph starts out empty, so a stage run
 * too early would pass null pointers on.
 */
#include "app_service_graph.h"

AppCoreServices AppCoreServices::create(std::unique_ptr<DatabaseService> database,
                                        std::unique_ptr<DeviceInfoService> deviceInfo,
                                        std::optional<QString> serverUrl,
                                        std::unique_ptr<SettingsService> settings) {
  AppCoreServices core;
  core.database = std::move(database);
  core.deviceInfo = std::move(deviceInfo);
  core.authService = std::make_unique<AuthService>();
  core.settings = std::move(settings);
  // Comes last because it takes the auth and device info services as plain pointers, which are
  // null until the lines above have run.
  core.api = std::make_unique<ApiService>(core.authService.get(), core.deviceInfo.get(), std::move(serverUrl));
  // Returning the struct moves the owning pointers, not the services themselves, so the addresses
  // given to ApiService stay valid.
  return core;
}

QCoro::Task<AppFeatureServices> AppFeatureServices::create(AppCoreServices& core) {
  AppFeatureServices features;
  features.errorReports = std::make_unique<ErrorReportService>();
  features.pushNotifications = std::make_unique<PushNotificationService>();
  features.chatSocket = std::make_unique<ChatSocketService>(core.authService.get(), core.api.get());
  features.localNotifications = std::make_unique<LocalNotificationService>();
  features.updates = std::make_unique<UpdateService>();
  co_return features;
}

AppProviderBundle AppProviderBundle::create(AppCoreServices& core, AppFeatureServices& features,
                                            const std::optional<QString>& serverUrl) {
  (void)serverUrl;
  AppProviderBundle bundle;
  bundle.notificationProvider = std::make_unique<NotificationProvider>(core.api.get());
  bundle.authProvider = std::make_unique<AuthProvider>(core.authService.get(), core.api.get());
  bundle.updateProvider = std::make_unique<UpdateProvider>();
  bundle.gameProvider = std::make_unique<GameProvider>(core.api.get(), core.database.get());
  // The one provider that takes a feature service, which is why the features must be built before
  // this bundle.
  bundle.chatProvider = std::make_unique<ChatProvider>(core.api.get(), core.authService.get(),
                                                       features.chatSocket.get());
  return bundle;
}

QCoro::Task<std::unique_ptr<AppServiceGraph>> AppServiceGraph::create(
    std::unique_ptr<DatabaseService> database, std::unique_ptr<DeviceInfoService> deviceInfo,
    std::optional<QString> serverUrl, std::unique_ptr<SettingsService> settings) {
  auto graph = std::make_unique<AppServiceGraph>();
  // The URL is copied here, not moved, because the provider stage below receives it again.
  graph->core = AppCoreServices::create(std::move(database), std::move(deviceInfo), serverUrl,
                                        std::move(settings));
  graph->features = co_await AppFeatureServices::create(graph->core);
  graph->providers = AppProviderBundle::create(graph->core, graph->features, serverUrl);
  co_return graph;
}
