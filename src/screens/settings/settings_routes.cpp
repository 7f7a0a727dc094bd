/*
 * Maps "settings" to a factory that makes a new, parentless SettingsScreen per call.
 */
#include "screens/settings/settings_routes.h"

#include "screens/settings/settings_screen.h"

AppRoute settingsRoute() {
  return AppRoute{QStringLiteral("settings"),
                  [](const RouteState&) -> QWidget* { return new SettingsScreen; },
                  {}};
}
