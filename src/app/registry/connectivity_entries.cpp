// Whether the device has a network connection.

#include "app/app_context.h"
#include "app/app_provider_registry.h"
#include "app/registry/registry_entries.h"
#include "providers/connectivity_provider.h"

void registerConnectivity(AppProviderRegistry& registry) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<ConnectivityProvider>("ConnectivityProvider", Kind::lazyObservable, [](R&) {
    return std::make_unique<ConnectivityProvider>();
  });
}
