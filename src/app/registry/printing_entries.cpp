// The printers' settings.

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "providers/printer_settings_provider.h"
#include "registry/app_provider_registry.h"

void registerPrinting(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<PrinterSettingsProvider>(
      "PrinterSettingsProvider", Kind::lazyObservable,
      AccountData::none(QStringLiteral("the device's printers, the same for every account")),
      [](R&) { return std::make_unique<PrinterSettingsProvider>(); });
}
