// The world explorer, its trails and its competition (so far stand-ins).

#include "app/app_context.h"
#include "app/app_provider_registry.h"
#include "app/registry/registry_entries.h"
#include "providers/explorer_competition_provider.h"
#include "providers/explorer_trail_provider.h"
#include "providers/world_explorer_provider.h"
#include "services/explorer_trail_service.h"
#include "services/storage/settings_service.h"

void registerExplorer(AppProviderRegistry& registry) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<ExplorerTrailService>("ExplorerTrailService", Kind::lazyService, [](R&) {
    return std::make_unique<ExplorerTrailService>();
  });
  registry.addCreated<WorldExplorerProvider>(
      "WorldExplorerProvider", Kind::lazyObservable, [](R& r) {
        ApiService* api = r.read<ApiService>();
        AuthProvider* auth = r.read<AuthProvider>();
        ExplorerTrailService* trails = r.read<ExplorerTrailService>();
        return std::make_unique<WorldExplorerProvider>(api, auth, trails,
                                                       std::make_unique<SettingsService>());
      });
  registry.addCreated<ExplorerTrailProvider>(
      "ExplorerTrailProvider", Kind::lazyObservable,
      [](R& r) { return std::make_unique<ExplorerTrailProvider>(r.read<ExplorerTrailService>()); });
  registry.addCreated<ExplorerCompetitionProvider>(
      "ExplorerCompetitionProvider", Kind::lazyObservable,
      [](R& r) { return std::make_unique<ExplorerCompetitionProvider>(r.read<ApiService>()); });
}
