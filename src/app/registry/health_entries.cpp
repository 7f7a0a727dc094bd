// Imported health data.

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "providers/health_sync_provider.h"
#include "registry/app_provider_registry.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/health/health_connect_service.h"
#include "services/health/health_import_service.h"
#include "services/storage/database_service.h"
#include "services/storage/settings_service.h"

// Enters the link to the system's health data and the provider that imports from it. The
// provider's factory reads the link, the trails service, the API and the sign-in from the
// registry, so those must be readable by the time it runs. The imported data is held under the
// explorer trails box, not under a name of its own.
void registerHealth(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<HealthConnectService>(
      "HealthConnectService", Kind::lazyService,
      AccountData::none(QStringLiteral("the link to the system's health data keeps no record")),
      [](R&) {
        // The static preparation runs before the constructor, at each call of this factory.
        HealthConnectService::preparePlatform();
        return std::make_unique<HealthConnectService>();
      });
  // Its imported records are deleted by the server change's own step and become trails, which
  // are the trails' store's.
  registry.addCreated<HealthSyncProvider>(
      "HealthSyncProvider", Kind::eagerObservable,
      AccountData::heldBy(QString::fromLatin1(DatabaseService::kExplorerTrailsBox)), [](R& r) {
        ApiService* api = r.read<ApiService>();
        HealthConnectService* connector = r.read<HealthConnectService>();
        ExplorerTrailService* trails = r.read<ExplorerTrailService>();
        auto import = std::make_unique<HealthImportService>(api, connector, trails);
        AuthProvider* auth = r.read<AuthProvider>();
        // The import service is moved in, so `import` must not be used afterwards; it and the
        // provider work with the same connector.
        return std::make_unique<HealthSyncProvider>(std::move(import), connector,
                                                    std::make_unique<SettingsService>(), auth);
      });
}
