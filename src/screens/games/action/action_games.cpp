/*
 * Lists the action games as pairs of a text id and the function that makes the game's plugin.
 */
#include "screens/games/action/action_games.h"

#include "game_logic/arcade/game_random.h"
#include "screens/games/action/bludiste_plugin.h"
#include "screens/games/action/kuzelky_plugin.h"
#include "screens/games/action/match3_plugin.h"
#include "screens/games/action/prak_plugin.h"
#include "screens/games/action/riruziru_plugin.h"
#include "screens/games/action/rovnovaha_plugin.h"
#include "screens/games/action/snake_plugin.h"
#include "screens/games/action/snake_view.h"
#include "screens/games/action/veda_vozeda_plugin.h"
#include "screens/games/arcade_game_page.h"
#include "utils/clock.h"

// The makers are passed as functions and not called, so asking for the list creates no game. A new
// game needs its plugin header above and a row here; note that an id may be spelled unlike its
// maker, as "veda-vozeda" is.
QList<ArcadeGameEntry> actionGames() {
  return {{QStringLiteral("snake"), makeSnakePlugin},
          {QStringLiteral("match3"), makeMatch3Plugin},
          {QStringLiteral("riruziru"), makeRiruziruPlugin},
          {QStringLiteral("bludiste"), makeBludistePlugin},
          {QStringLiteral("prak"), makePrakPlugin},
          {QStringLiteral("rovnovaha"), makeRovnovahaPlugin},
          {QStringLiteral("kuzelky"), makeKuzelkyPlugin},
          {QStringLiteral("veda-vozeda"), makeVedaVozedaPlugin}};
}
