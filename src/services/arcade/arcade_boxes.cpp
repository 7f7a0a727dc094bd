// The arcade's adapters and boxes: finished games (history and send queue) and saved games.

#include "models/arcade/arcade_records.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

void registerArcadeBoxes(BoxCatalog& catalog) {
  catalog.adapter<ArcadeGameResultAdapter>();
  catalog.adapter<ArcadeSavedGameAdapter>();
  catalog.box<ArcadeGameResult>(
      DatabaseService::kArcadeResultsBox,
      AccountData::heldBy(QString::fromLatin1(DatabaseService::kArcadeResultsBox)));
  // Counted and cleared by the results' member.
  catalog.box<ArcadeSavedGame>(
      DatabaseService::kArcadeSavedGamesBox,
      AccountData::heldBy(QString::fromLatin1(DatabaseService::kArcadeResultsBox)));
}
