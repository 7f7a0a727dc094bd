// Report cards: the jobs of the signed-in user and the download of a finished one.

#include "app/app_context.h"
#include "app/registry/holder_entries.h"
#include "app/registry/registry_entries.h"
#include "providers/reports_provider.h"
#include "registry/app_provider_registry.h"
#include "services/report_download_service.h"

void registerReports(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  // What it holds in memory is the signed-in account's.
  addServerHolder<ReportsProvider>(registry, "ReportsProvider", QStringLiteral("reports"));
  // A finished report is opened from the private downloads, which every clearing exit empties.
  registry.addCreated<ReportDownloadService>(
      "ReportDownloadService", Kind::lazyService, AccountData::heldBy(QStringLiteral("diary")),
      [](R& r) { return std::make_unique<ReportDownloadService>(r.read<AuthService>()); });
}
