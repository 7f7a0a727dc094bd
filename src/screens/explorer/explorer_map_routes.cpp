#include "screens/explorer/explorer_map_routes.h"

#include "app/app_provider_registry.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/world_explorer_screen.h"
#include "screens/placeholder_screen.h"
#include "widgets/common/immersive_mode.h"

QList<AppRoute> explorerMapRoutes(QList<AppRoute> children) {
  return {AppRoute{QStringLiteral("explorer"),
                   [](const RouteState&) -> QWidget* {
                     AppProviderRegistry* registry = AppProviderRegistry::instance();
                     if (!registry)
                       return new PlaceholderScreen(QStringLiteral("WorldExplorerScreen"));
                     WorldExplorerProvider* explorer = registry->read<WorldExplorerProvider>();
                     return new ImmersiveMode(new WorldExplorerScreen(
                         explorer, WorldExplorerScreen::Services::system(explorer)));
                   },
                   std::move(children)}};
}

QList<RenderEntry> explorerMapRenderEntries() { return {}; }
