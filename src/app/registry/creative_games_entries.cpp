// The drawing games' state holder, also the one the drawing-game navigation reloads.

#include "app/app_context.h"
#include "app/registry/account_members.h"
#include "app/registry/registry_entries.h"
#include "navigation/creative_game_navigation_controller.h"
#include "providers/creative_games_provider.h"
#include "registry/app_provider_registry.h"

void registerCreativeGames(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<CreativeGamesProvider>(
      "CreativeGamesProvider", Kind::lazyObservable,
      AccountData::heldBy(QStringLiteral("drawing_games")),
      [](R& r) { return std::make_unique<CreativeGamesProvider>(r.read<ApiService>()); });
  setCreativeGamesSource([] { return AppProviderRegistry::lookup<CreativeGamesProvider>(); });
  // What it holds in memory is the signed-in account's.
  joinHolderMemory<CreativeGamesProvider>(QStringLiteral("drawing_games"));
}
