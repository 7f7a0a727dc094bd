#include "screens/settings/settings_routes.h"

#include "screens/settings/settings_screen.h"

AppRoute settingsRoute() {
  return AppRoute{QStringLiteral("settings"),
                  [](const RouteState&) -> QWidget* { return new SettingsScreen; },
                  {}};
}

QList<RenderEntry> settingsRenderEntries() {
  return {
      clickingEntry(QStringLiteral("settings-clear-data"), QStringLiteral("/home/settings"),
                    QStringLiteral("Vymazat lokální data")),
      clickingEntry(QStringLiteral("settings-change-server"), QStringLiteral("/home/settings"),
                    QStringLiteral("Změnit server")),
  };
}
