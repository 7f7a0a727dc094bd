// Karma: the leaderboard, the live karma of the day and the per-person detail, from the server.

#include "app/app_context.h"
#include "app/registry/account_members.h"
#include "app/registry/registry_entries.h"
#include "providers/karma_provider.h"
#include "registry/app_provider_registry.h"

void registerKarma(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<KarmaProvider>(
      "KarmaProvider", Kind::lazyObservable, AccountData::heldBy(QStringLiteral("karma")),
      [](R& r) { return std::make_unique<KarmaProvider>(r.read<ApiService>()); });
  // What it holds in memory is the signed-in account's.
  joinHolderMemory<KarmaProvider>(QStringLiteral("karma"));
}
