/*
 * Lists the logic puzzles for the games screen, pairing an id with the function that builds its
 * page's content. Nothing is created until a caller runs one of the stored functions.
 */
#include "screens/games/logic/logic_games.h"

#include <QPushButton>

#include "config/api_config.h"
#include "config/map_tile_config.h"
#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/logic/alchemy_page.h"
#include "screens/games/logic/map_tiles_plugin.h"
#include "screens/games/logic/nonogram_plugin.h"
#include "screens/games/logic/pipe_connect_plugin.h"
#include "screens/games/logic/planarity_board_view.h"
#include "screens/games/logic/planarity_plugin.h"
#include "screens/games/logic/tents_plugin.h"

QList<ArcadeGameEntry> logicGames() {
  // Alchemy brings a whole page, so its plugin maker yields a null pointer and a second function
  // builds the page. That page is created without a parent, so the caller has to take ownership.
  return {{QStringLiteral("nonogram"), makeNonogramPlugin},
          {QStringLiteral("pipe-connect"), makePipeConnectPlugin},
          {QStringLiteral("tents-trees"), makeTentsPlugin},
          {QStringLiteral("planarity"), makePlanarityPlugin},
          {QStringLiteral("map-tiles"), makeMapTilesPlugin},
          {QStringLiteral("alchemy"), [] { return std::unique_ptr<ArcadeGamePlugin>(); },
           [](ArcadeScoreProvider* scores) -> QWidget* { return new AlchemyPage(scores); }}};
}
