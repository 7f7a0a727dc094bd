// The world explorer's adapters and boxes: explored cells, their revisits, the recorded trails
// and the waypoints.

#include "models/explorer/explorer_records.h"
#include "models/explorer/explorer_trail.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

// Names each box together with the account member that its data belongs to. That name has to match
// the one the member joins the account lifecycle with: "explorer_data" is joined by
// explorer_sync::registerQueues.
void registerExplorerBoxes(BoxCatalog& catalog) {
  catalog.adapter<ExploredCellAdapter>();
  catalog.adapter<CellRevisitAdapter>();
  catalog.adapter<ExplorerTrailAdapter>();
  catalog.adapter<ExplorerWaypointAdapter>();
  // Cells, revisits and waypoints share one member because explorer_sync::clearUserData deletes
  // from all three boxes.
  catalog.box<ExploredCell>(DatabaseService::kExplorerCellsBox,
                            AccountData::heldBy(QStringLiteral("explorer_data")));
  catalog.box<CellRevisit>(DatabaseService::kExplorerRevisitsBox,
                           AccountData::heldBy(QStringLiteral("explorer_data")));
  // Trails go under their own box name, as the explorer_data clear leaves them alone.
  catalog.box<ExplorerTrail>(
      DatabaseService::kExplorerTrailsBox,
      AccountData::heldBy(QString::fromLatin1(DatabaseService::kExplorerTrailsBox)));
  catalog.box<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox,
                                AccountData::heldBy(QStringLiteral("explorer_data")));
}
