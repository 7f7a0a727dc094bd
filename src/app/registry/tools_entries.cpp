// The compass, the flashlight and the noise meter.

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "providers/compass/compass_provider.h"
#include "providers/flashlight/flashlight_provider.h"
#include "providers/noise_meter/noise_meter_provider.h"
#include "registry/app_provider_registry.h"

void registerTools(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  const AccountData readings = AccountData::none(QStringLiteral("the device's own readings"));
  registry.addCreated<CompassProvider>("CompassProvider", Kind::lazyObservable, readings,
                                       [](R&) { return std::make_unique<CompassProvider>(); });
  registry.addCreated<FlashlightProvider>(
      "FlashlightProvider", Kind::lazyObservable, readings,
      [](R&) { return std::make_unique<FlashlightProvider>(); });
  registry.addCreated<NoiseMeterProvider>(
      "NoiseMeterProvider", Kind::lazyObservable, readings,
      [](R&) { return std::make_unique<NoiseMeterProvider>(); });
}
