#include "services/storage/box_catalog.h"

#include "models/diagnostics/pending_error_report.h"
#include "models/diary/pending_changes.h"
#include "services/storage/database_service.h"

const BoxCatalog& BoxCatalog::all() {
  static const BoxCatalog catalog = [] {
    BoxCatalog c;
    registerDiaryBoxes(c);
    registerQrGameBoxes(c);
    registerDiagnosticsBoxes(c);
    registerArcadeBoxes(c);
    registerGameBoxes(c);
    registerChatBoxes(c);
    registerPrintingBoxes(c);
    registerHealthBoxes(c);
    return c;
  }();
  return catalog;
}

// The features still to come keep their boxes here until their folders exist; their adapters and
// boxes (so far only these) follow the same order.

void registerQrGameBoxes(BoxCatalog& catalog) {
  catalog.adapter<PendingQrScanAdapter>();
  catalog.box<PendingQrScan>(DatabaseService::kPendingQrScansBox);
}

void registerGameBoxes(BoxCatalog& catalog) {
  // 23 ExploredCellAdapter, 24 CellRevisitAdapter,
  // 28 ExplorerTrailAdapter, 29 ExplorerWaypointAdapter and the boxes "explorer_cells",
  // "explorer_revisits", "explorer_trails", "explorer_waypoints" with the world explorer;
  // 25 StopwatchEventAdapter, 26 StopwatchResultAdapter and "stopwatch_events",
  // "stopwatch_results" with the stopwatch.
  catalog.box<qorm::Value>(DatabaseService::kGameSessionsBox);
  catalog.box<qorm::Value>(DatabaseService::kGameInvitationsBox);
}

void registerChatBoxes(BoxCatalog& catalog) {
  catalog.adapter<PendingChatMessageAdapter>();
  catalog.box<PendingChatMessage>(DatabaseService::kPendingChatMessagesBox);
}

void registerPrintingBoxes(BoxCatalog& catalog) {
  catalog.box<qorm::Value>(DatabaseService::kLabelImagesCacheBox);
}
