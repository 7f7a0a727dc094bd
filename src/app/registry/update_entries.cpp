// The installer download of the version check.

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "registry/app_provider_registry.h"
#include "services/update/update_service.h"

void registerUpdate(AppProviderRegistry& registry) {
  using Kind = RegistryEntryKind;
  AppContext& c = registry.context();
  registry.addValue("UpdateService", Kind::value, c.updates());
}
