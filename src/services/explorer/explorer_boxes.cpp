// The world explorer's adapters and boxes: explored cells, their revisits, the recorded trails
// and the waypoints.

#include "models/explorer/explorer_records.h"
#include "models/explorer/explorer_trail.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

void registerExplorerBoxes(BoxCatalog& catalog) {
  catalog.adapter<ExploredCellAdapter>();
  catalog.adapter<CellRevisitAdapter>();
  catalog.adapter<ExplorerTrailAdapter>();
  catalog.adapter<ExplorerWaypointAdapter>();
  catalog.box<ExploredCell>(DatabaseService::kExplorerCellsBox);
  catalog.box<CellRevisit>(DatabaseService::kExplorerRevisitsBox);
  catalog.box<ExplorerTrail>(DatabaseService::kExplorerTrailsBox);
  catalog.box<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox);
}
