#include "screens/dashboard/dashboard_render_entries.h"

#include "providers/auth/auth_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/dashboard/dashboard_routes.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/placeholder_screen.h"
#include "utils/spawn.h"
#include "widgets/dashboard/dashboard_user_switch_dialog.h"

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
      // The question after another user signed in, with a change, a saved game and an error
      // report of the previous one on a server named with its port.
      RenderEntry{QStringLiteral("dashboard-user-switch"),
                  QStringLiteral("/home"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) {
                    spawn(showDashboardUserSwitchPendingChangesDialog(
                              page,
                              AccountItemCounts{.changes = 3, .savedGames = 1, .errorReports = 1},
                              QStringLiteral("tabornik"), QStringLiteral("vedouci"),
                              QStringLiteral("http://127.0.0.1:8765")),
                          QStringLiteral("dashboard-user-switch"), ErrorKind::caught);
                    return true;
                  },
                  RenderCoverage::sheet},
  };
}
