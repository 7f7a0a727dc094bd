// The installer download of the version check.

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "registry/app_provider_registry.h"
#include "services/update/update_service.h"

void registerUpdate(AppProviderRegistry& registry, AppContext& c) {
  using Kind = RegistryEntryKind;
  registry.addValue("UpdateService", Kind::value, c.updates());
}
