// The compass, the flashlight and the noise meter.

#include "app/app_context.h"
#include "app/registry/holder_entries.h"
#include "app/registry/registry_entries.h"
#include "providers/compass/compass_provider.h"
#include "providers/flashlight/flashlight_provider.h"
#include "providers/noise_meter/noise_meter_provider.h"
#include "registry/app_provider_registry.h"

// Enters three holders of device state, each made without arguments at its first lookup. None
// joins the account lifecycle here.
void registerTools(AppProviderRegistry& registry, AppContext& context) {
  // One text serves all three entries as the reason that addDeviceHolder hands to
  // AccountData::none.
  const QString readings = QStringLiteral("the device's own readings");
  addDeviceHolder<CompassProvider>(registry, "CompassProvider", readings);
  addDeviceHolder<FlashlightProvider>(registry, "FlashlightProvider", readings);
  addDeviceHolder<NoiseMeterProvider>(registry, "NoiseMeterProvider", readings);
}
