// The world explorer's adapters and boxes: explored cells, their revisits and the waypoints. The
// trails come with their store.

#include "models/explorer/explorer_records.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

void registerExplorerBoxes(BoxCatalog& catalog) {
  catalog.adapter<ExploredCellAdapter>();
  catalog.adapter<CellRevisitAdapter>();
  catalog.adapter<ExplorerWaypointAdapter>();
  catalog.box<ExploredCell>(DatabaseService::kExplorerCellsBox);
  catalog.box<CellRevisit>(DatabaseService::kExplorerRevisitsBox);
  catalog.box<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox);
}
