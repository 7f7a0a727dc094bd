// The wish box: sending wishes and complaints, and the messages managers read.

#include "app/app_context.h"
#include "app/registry/account_members.h"
#include "app/registry/registry_entries.h"
#include "providers/wish_box_provider.h"
#include "registry/app_provider_registry.h"

void registerWishBox(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<WishBoxProvider>(
      "WishBoxProvider", Kind::lazyObservable, AccountData::heldBy(QStringLiteral("wish_box")),
      [](R& r) { return std::make_unique<WishBoxProvider>(r.read<ApiService>()); });
  // What it holds in memory is the signed-in account's.
  joinHolderMemory<WishBoxProvider>(QStringLiteral("wish_box"));
}
