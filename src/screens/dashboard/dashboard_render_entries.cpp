#include "screens/dashboard/dashboard_render_entries.h"

#include "providers/auth/auth_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/dashboard/dashboard_routes.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/placeholder_screen.h"

QList<RenderEntry> dashboardRenderEntries() {
  return {
      clickingEntry(QStringLiteral("dashboard-sign-out"), QStringLiteral("/home"),
                    QStringLiteral("Odhlásit se")),
      // The first header icon with the keyboard focus, as Tab gives it.
      RenderEntry{QStringLiteral("dashboard-header-focus"),
                  QStringLiteral("/home"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) {
                    return render_steps::focusButton(page, QStringLiteral("Čekající změny"));
                  },
                  RenderCoverage::sheet},
  };
}
