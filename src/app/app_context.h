#pragma once
// What the rest of the application is given of the start-up result: the ten services screens need,
// the six long-lived state holders and the runtime. The device info and settings services, the chat
// socket, the push coordinator and the local notifications stay reachable only through the objects
// that were given them.
//
// The context owns the service graph, the link controllers, the sign-in lifecycle and the runtime
// for the whole run; the accessors point into them. The runtime goes first and the graph last, so
// nothing outlives what it points to.

#include <memory>

#include "app_runtime.h"
#include "app_service_graph.h"
#include "auth_lifecycle_manager.h"
#include "navigation/deep_link_controller.h"
#include "navigation/share_intent_controller.h"

class AppContext {
 public:
  AppContext(std::unique_ptr<AppServiceGraph> graph, std::unique_ptr<DeepLinkController> deepLinks,
             std::unique_ptr<ShareIntentController> shareIntents,
             std::unique_ptr<AuthLifecycleManager> lifecycle,
             std::unique_ptr<AppRuntime> appRuntime)
      : _graph(std::move(graph)),
        _deepLinks(std::move(deepLinks)),
        _shareIntents(std::move(shareIntents)),
        _lifecycle(std::move(lifecycle)),
        _database(_graph->core.database.get()),
        _authService(_graph->core.authService.get()),
        _api(_graph->core.api.get()),
        _pushNotifications(_graph->features.pushNotifications.get()),
        _updates(_graph->features.updates.get()),
        _wordPools(_graph->features.wordPools.get()),
        _errorReports(_graph->features.errorReports.get()),
        _sync(_graph->features.sync.get()),
        _arcadeScores(_graph->features.arcadeScores.get()),
        _stopwatch(_graph->features.stopwatch.get()),
        _authProvider(_graph->providers.authProvider.get()),
        _settingsProvider(_graph->providers.settingsProvider.get()),
        _notificationProvider(_graph->providers.notificationProvider.get()),
        _updateProvider(_graph->providers.updateProvider.get()),
        _gameProvider(_graph->providers.gameProvider.get()),
        _chatProvider(_graph->providers.chatProvider.get()),
        runtime(std::move(appRuntime)) {}

  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  DatabaseService* database() const { return _database; }
  AuthService* authService() const { return _authService; }
  ApiService* api() const { return _api; }
  PushNotificationService* pushNotifications() const { return _pushNotifications; }
  UpdateService* updates() const { return _updates; }
  WordPoolService* wordPools() const { return _wordPools; }
  ErrorReportService* errorReports() const { return _errorReports; }
  SyncService* sync() const { return _sync; }
  ArcadeScoreService* arcadeScores() const { return _arcadeScores; }
  StopwatchService* stopwatch() const { return _stopwatch; }

  AuthProvider* authProvider() const { return _authProvider; }
  SettingsProvider* settingsProvider() const { return _settingsProvider; }
  NotificationProvider* notificationProvider() const { return _notificationProvider; }
  UpdateProvider* updateProvider() const { return _updateProvider; }
  GameProvider* gameProvider() const { return _gameProvider; }
  ChatProvider* chatProvider() const { return _chatProvider; }

  // The owned pieces behind the members above, for the start-up and the runtime's wiring.
  AppServiceGraph& graph() const { return *_graph; }
  DeepLinkController* deepLinks() const { return _deepLinks.get(); }
  ShareIntentController* shareIntents() const { return _shareIntents.get(); }
  AuthLifecycleManager* lifecycle() const { return _lifecycle.get(); }

 private:
  std::unique_ptr<AppServiceGraph> _graph;
  std::unique_ptr<DeepLinkController> _deepLinks;
  std::unique_ptr<ShareIntentController> _shareIntents;
  std::unique_ptr<AuthLifecycleManager> _lifecycle;

  DatabaseService* _database;
  AuthService* _authService;
  ApiService* _api;
  PushNotificationService* _pushNotifications;
  UpdateService* _updates;
  WordPoolService* _wordPools;
  ErrorReportService* _errorReports;
  SyncService* _sync;
  ArcadeScoreService* _arcadeScores;
  StopwatchService* _stopwatch;
  AuthProvider* _authProvider;
  SettingsProvider* _settingsProvider;
  NotificationProvider* _notificationProvider;
  UpdateProvider* _updateProvider;
  GameProvider* _gameProvider;
  ChatProvider* _chatProvider;

 public:
  // Not started when the context is made; the start-up starts it once the UI runs.
  const std::unique_ptr<AppRuntime> runtime;
};
