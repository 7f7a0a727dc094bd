// Karma: the leaderboard, the live karma of the day and the per-person detail, from the server.

#include "app/app_context.h"
#include "app/registry/holder_entries.h"
#include "app/registry/registry_entries.h"
#include "providers/karma_provider.h"
#include "registry/app_provider_registry.h"

void registerKarma(AppProviderRegistry& registry, AppContext& context) {
  // What it holds in memory is the signed-in account's.
  addServerHolder<KarmaProvider>(registry, "KarmaProvider", QStringLiteral("karma"));
}
