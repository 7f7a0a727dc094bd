// The printers' settings.

#include "app/app_context.h"
#include "app/registry/holder_entries.h"
#include "app/registry/registry_entries.h"
#include "providers/printer_settings_provider.h"
#include "registry/app_provider_registry.h"

// Enters the printer settings as device state through addDeviceHolder: the holder is made without
// arguments, and no account member is joined for it.
void registerPrinting(AppProviderRegistry& registry, AppContext& context) {
  addDeviceHolder<PrinterSettingsProvider>(
      registry, "PrinterSettingsProvider",
      QStringLiteral("the device's printers, the same for every account"));
}
