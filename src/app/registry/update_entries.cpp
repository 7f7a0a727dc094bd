// The installer download of the version check.

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "registry/app_provider_registry.h"
#include "services/update/update_service.h"

// Declares the scratch store for downloaded installers and enters the context's existing update
// service, both as holding no account data.
void registerUpdate(AppProviderRegistry& registry, AppContext& c) {
  using Kind = RegistryEntryKind;
  declareStore(StorePlace::scratch, QStringLiteral("apk_downloads"),
               AccountData::none(QStringLiteral("the application's installers")));
  // The service already exists in the context, so this entry needs no factory.
  registry.addValue("UpdateService", Kind::value, c.updates(),
                    AccountData::none(QStringLiteral(
                        "the installers of the application, the same for every account")));
}
