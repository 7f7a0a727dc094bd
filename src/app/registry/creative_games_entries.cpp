// The drawing games (so far a stand-in holder).

#include "app/app_context.h"
#include "app/app_provider_registry.h"
#include "app/registry/registry_entries.h"
#include "providers/creative_games_provider.h"

void registerCreativeGames(AppProviderRegistry& registry) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<CreativeGamesProvider>(
      "CreativeGamesProvider", Kind::lazyObservable,
      [](R& r) { return std::make_unique<CreativeGamesProvider>(r.read<ApiService>()); });
}
