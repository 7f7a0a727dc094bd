// Multiplayer games.

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "providers/game_provider.h"
#include "registry/app_provider_registry.h"

void registerGames(AppProviderRegistry& registry, AppContext& c) {
  using Kind = RegistryEntryKind;
  registry.addValue("GameProvider", Kind::observableValue, c.gameProvider());
}
