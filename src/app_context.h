#pragma once
// What the rest of the application is given of the service graph: the services screens need, the
// long-lived state holders and the runtime. Pointers into the graph, which outlives every user.

#include <memory>

#include "app_runtime.h"
#include "app_service_graph.h"
#include "auth_lifecycle_manager.h"
#include "deep_link_controller.h"
#include "share_intent_controller.h"

struct AppContext {
  // Owned parts of the start-up result; everything below points into them.
  std::unique_ptr<AppServiceGraph> graph;
  std::unique_ptr<DeepLinkController> deepLinks;
  std::unique_ptr<ShareIntentController> shareIntents;
  std::unique_ptr<AuthLifecycleManager> lifecycle;
  std::unique_ptr<AppRuntime> runtime;

  DatabaseService* database() const { return graph->core.database.get(); }
  AuthService* authService() const { return graph->core.authService.get(); }
  ApiService* api() const { return graph->core.api.get(); }
  ErrorReportService* errorReports() const { return graph->features.errorReports.get(); }
  AuthProvider* authProvider() const { return graph->providers.authProvider.get(); }
};
