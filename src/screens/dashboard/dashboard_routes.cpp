#include "screens/dashboard/dashboard_routes.h"

#include "app/app_provider_registry.h"
#include "providers/auth/auth_provider.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/placeholder_screen.h"

AppRoute dashboardRoute(QList<AppRoute> children) {
  return AppRoute{QStringLiteral("/home"),
                  [](const RouteState&) -> QWidget* {
                    AppProviderRegistry* registry = AppProviderRegistry::instance();
                    if (!registry) return new PlaceholderScreen(QStringLiteral("DashboardScreen"));
                    return new DashboardScreen(registry->read<AuthProvider>());
                  },
                  std::move(children)};
}
