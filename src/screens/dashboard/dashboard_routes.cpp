/*
 * Builds the "/home" route around the child routes the caller passes in, with a placeholder page
 * when there is no registry.
 */
#include "screens/dashboard/dashboard_routes.h"

#include "providers/auth/auth_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/placeholder_screen.h"

AppRoute dashboardRoute(QList<AppRoute> children) {
  return AppRoute{QStringLiteral("/home"),
                  [](const RouteState& state) -> QWidget* {
                    // Read on every build, so a registry created after the route is still found.
                    AppProviderRegistry* registry = AppProviderRegistry::instance();
                    if (!registry) return new PlaceholderScreen(QStringLiteral("DashboardScreen"));
                    // The first screen of most starts: made in place.
                    return new DashboardScreen(registry->read<AuthProvider>(), state.host);
                  },
                  std::move(children)};
}
