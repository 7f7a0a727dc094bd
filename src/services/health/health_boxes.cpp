// The imported health data kept on this device.

#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

void registerHealthBoxes(BoxCatalog& catalog) {
  catalog.box<qorm::Value>(DatabaseService::kHealthImportBox);
}
