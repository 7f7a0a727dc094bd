// The word pools of the word games.

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "registry/app_provider_registry.h"
#include "services/word_pool_service.h"

// Enters the context's existing word pools as a plain value, without a factory, and declares that
// they hold no account data.
void registerWordGames(AppProviderRegistry& registry, AppContext& c) {
  using Kind = RegistryEntryKind;
  registry.addValue("WordPoolService", Kind::value, c.wordPools(),
                    AccountData::none(QStringLiteral("the word games' shared word lists")));
}
