// The imported health data kept on this device.

#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

void registerHealthBoxes(BoxCatalog& catalog) {
  // Emptied by the server change's own step; what it imported became trails.
  catalog.box<qorm::Value>(
      DatabaseService::kHealthImportBox,
      AccountData::heldBy(QString::fromLatin1(DatabaseService::kExplorerTrailsBox)));
}
