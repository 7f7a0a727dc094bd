// The wish box: sending wishes and complaints, and the messages managers read.

#include "app/app_context.h"
#include "app/registry/holder_entries.h"
#include "app/registry/registry_entries.h"
#include "providers/wish_box_provider.h"
#include "registry/app_provider_registry.h"

void registerWishBox(AppProviderRegistry& registry, AppContext& context) {
  // What it holds in memory is the signed-in account's.
  addServerHolder<WishBoxProvider>(registry, "WishBoxProvider", QStringLiteral("wish_box"));
}
