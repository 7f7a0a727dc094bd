/*
 * Lists the reaction games, pairing an id with the function that makes its plugin. The ids take
 * hyphens, as the page paths do, while saved games use underscores: "number-rush" here,
 * "number_rush" in a save.
 */
#include "screens/games/reaction/reaction_games.h"

#include <QPushButton>

#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/reaction/color_match_plugin.h"
#include "screens/games/reaction/cps_plugin.h"
#include "screens/games/reaction/flappy_plugin.h"
#include "screens/games/reaction/number_rush_plugin.h"
#include "screens/games/reaction/simon_says_plugin.h"
#include "utils/clock.h"

QList<ArcadeGameEntry> reactionGames() {
  return {{QStringLiteral("flappy"), makeFlappyPlugin},
          {QStringLiteral("cps"), makeCpsPlugin},
          {QStringLiteral("color-match"), makeColorMatchPlugin},
          {QStringLiteral("number-rush"), makeNumberRushPlugin},
          {QStringLiteral("simon-says"), makeSimonSaysPlugin}};
}
