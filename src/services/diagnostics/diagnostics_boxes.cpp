// The error reports waiting for the server.

#include "models/diagnostics/pending_error_report.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

// Registers the stored error report with the catalog, adapter first and then its box, as account
// data held under the box's own name.
void registerDiagnosticsBoxes(BoxCatalog& catalog) {
  catalog.adapter<PendingErrorReportAdapter>();
  catalog.box<PendingErrorReport>(
      DatabaseService::kPendingErrorReportsBox,
      AccountData::heldBy(QString::fromLatin1(DatabaseService::kPendingErrorReportsBox)));
}
