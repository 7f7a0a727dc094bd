/*
 * Maps the field tool paths to functions that build their screens. Each function looks up the
 * registry when its route is opened, reads the providers the screen works on and hands them to the
 * constructor; without a registry it returns a placeholder with the screen's name. The screens are
 * created without a parent, so the caller has to take them over.
 */
#include "screens/field_tools/field_tools_routes.h"

#include <QTabBar>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "providers/compass/compass_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "providers/flashlight/flashlight_provider.h"
#include "providers/noise_meter/noise_meter_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/field_tools/compass_screen.h"
#include "screens/field_tools/flashlight_screen.h"
#include "screens/field_tools/noise_meter_screen.h"
#include "screens/placeholder_screen.h"
#include "utils/spawn.h"
#include "widgets/common/snack_bar.h"

QList<AppRoute> fieldToolsRoutes() {
  return {
      AppRoute{QStringLiteral("flashlight"),
               [](const RouteState&) -> QWidget* {
                 // Read inside the builder and not once for the table, so the routes can be listed
                 // before the registry is set up.
                 AppProviderRegistry* registry = AppProviderRegistry::instance();
                 if (!registry) return new PlaceholderScreen(QStringLiteral("FlashlightScreen"));
                 return new FlashlightScreen(registry->read<FlashlightProvider>());
               },
               {}},
      AppRoute{QStringLiteral("noise-meter"),
               [](const RouteState&) -> QWidget* {
                 AppProviderRegistry* registry = AppProviderRegistry::instance();
                 if (!registry) return new PlaceholderScreen(QStringLiteral("NoiseMeterScreen"));
                 return new NoiseMeterScreen(registry->read<NoiseMeterProvider>());
               },
               {}},
      AppRoute{QStringLiteral("compass"),
               [](const RouteState&) -> QWidget* {
                 // The compass takes two providers, since its dial also shows the positions shared
                 // through the explorer.
                 AppProviderRegistry* registry = AppProviderRegistry::instance();
                 if (!registry) return new PlaceholderScreen(QStringLiteral("CompassScreen"));
                 return new CompassScreen(registry->read<CompassProvider>(),
                                          registry->read<WorldExplorerProvider>());
               },
               {AppRoute{QStringLiteral("settings"),
                         [](const RouteState&) -> QWidget* {
                           // A child route, so its path is "compass/settings". It repeats the
                           // registry check because it is built by itself and gets nothing from
                           // the compass screen's builder.
                           AppProviderRegistry* registry = AppProviderRegistry::instance();
                           if (!registry)
                             return new PlaceholderScreen(QStringLiteral("CompassSettingsScreen"));
                           return new CompassSettingsScreen(registry->read<CompassProvider>());
                         },
                         {}}}},
  };
}
