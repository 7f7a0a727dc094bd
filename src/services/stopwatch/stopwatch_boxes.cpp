// The stopwatch's adapters and boxes: the disciplines and their measured times.

#include "models/stopwatch/stopwatch_records.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

void registerStopwatchBoxes(BoxCatalog& catalog) {
  catalog.adapter<StopwatchEventAdapter>();
  catalog.adapter<StopwatchResultAdapter>();
  // The disciplines are the device's, shared by whoever times on it.
  catalog.box<StopwatchEvent>(DatabaseService::kStopwatchEventsBox,
                              AccountData::none(QStringLiteral(
                                  "the disciplines, the same for every account on the device")));
  catalog.box<StopwatchResult>(
      DatabaseService::kStopwatchResultsBox,
      AccountData::heldBy(QString::fromLatin1(DatabaseService::kStopwatchResultsBox)));
}
