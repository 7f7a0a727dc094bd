// Whether the device has a network connection.

#include "app/app_context.h"
#include "app/registry/holder_entries.h"
#include "app/registry/registry_entries.h"
#include "providers/connectivity_provider.h"
#include "registry/app_provider_registry.h"

void registerConnectivity(AppProviderRegistry& registry, AppContext& context) {
  // The text is the reason this holder is tied to no account: a change of user leaves the network
  // state as it was.
  addDeviceHolder<ConnectivityProvider>(
      registry, "ConnectivityProvider",
      QStringLiteral("whether the device is online, the same for every account"));
}
