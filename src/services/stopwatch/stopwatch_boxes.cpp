// The stopwatch's adapters and boxes: the disciplines and their measured times.

#include "models/stopwatch/stopwatch_records.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

void registerStopwatchBoxes(BoxCatalog& catalog) {
  catalog.adapter<StopwatchEventAdapter>();
  catalog.adapter<StopwatchResultAdapter>();
  catalog.box<StopwatchEvent>(DatabaseService::kStopwatchEventsBox);
  catalog.box<StopwatchResult>(DatabaseService::kStopwatchResultsBox);
}
