// The drawing games' state holder, also the one the drawing-game navigation reloads.

#include "app/app_context.h"
#include "app/registry/holder_entries.h"
#include "app/registry/registry_entries.h"
#include "navigation/creative_game_navigation_controller.h"
#include "providers/creative_games_provider.h"
#include "registry/app_provider_registry.h"

void registerCreativeGames(AppProviderRegistry& registry, AppContext& context) {
  // What it holds in memory is the signed-in account's.
  addServerHolder<CreativeGamesProvider>(registry, "CreativeGamesProvider",
                                         QStringLiteral("drawing_games"));
  setCreativeGamesSource([] { return AppProviderRegistry::lookup<CreativeGamesProvider>(); });
}
