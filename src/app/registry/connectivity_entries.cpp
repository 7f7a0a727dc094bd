// Whether the device has a network connection.

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "providers/connectivity_provider.h"
#include "registry/app_provider_registry.h"

void registerConnectivity(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<ConnectivityProvider>(
      "ConnectivityProvider", Kind::lazyObservable,
      AccountData::none(QStringLiteral("whether the device is online, the same for every account")),
      [](R&) { return std::make_unique<ConnectivityProvider>(); });
}
