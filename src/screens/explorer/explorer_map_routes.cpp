/*
 * Builds the explorer map's route and hangs the given sub-routes below it. When the route is
 * opened, the provider is read from the registry and passed both to the screen and to the factory
 * of its services. Without a registry a placeholder is returned.
 */
#include "screens/explorer/explorer_map_routes.h"

#include <QPointer>
#include <cmath>
#include <numbers>
#include <utility>

#include "config/api_config.h"
#include "config/map_tile_config.h"
#include "platform/location/position_source.h"
#include "providers/explorer/world_explorer_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/explorer/world_explorer_screen.h"
#include "screens/placeholder_screen.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/watch/wear_bridge.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/common/immersive_mode.h"
#include "widgets/common/snack_bar.h"
#include "widgets/explorer/world_explorer_stats_bar.h"

QList<AppRoute> explorerMapRoutes(QList<AppRoute> children) {
  return {AppRoute{QStringLiteral("explorer"),
                   [](const RouteState&) -> QWidget* {
                     AppProviderRegistry* registry = AppProviderRegistry::instance();
                     if (!registry)
                       return new PlaceholderScreen(QStringLiteral("WorldExplorerScreen"));
                     WorldExplorerProvider* explorer = registry->read<WorldExplorerProvider>();
                     // The page handed to the router is the ImmersiveMode wrapper, not the screen
                     // itself, so code that needs the WorldExplorerScreen has to look among the
                     // page's descendants.
                     return new ImmersiveMode(new WorldExplorerScreen(
                         explorer, WorldExplorerScreen::Services::system(explorer)));
                   },
                   std::move(children)}};
}
