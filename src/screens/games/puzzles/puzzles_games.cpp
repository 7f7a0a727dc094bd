/*
 * Pairs the id of each logic puzzle with the function that makes its plug-in; the functions are
 * listed, not called, so building the list creates no plug-in.
 */
#include "screens/games/puzzles/puzzles_games.h"

#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/puzzles/game_2048_plugin.h"
#include "screens/games/puzzles/lights_out_plugin.h"
#include "screens/games/puzzles/minesweeper_plugin.h"
#include "screens/games/puzzles/sudoku_plugin.h"
#include "utils/clock.h"

QList<ArcadeGameEntry> puzzlesGames() {
  return {{QStringLiteral("sudoku"), makeSudokuPlugin},
          {QStringLiteral("minesweeper"), makeMinesweeperPlugin},
          {QStringLiteral("lights-out"), makeLightsOutPlugin},
          {QStringLiteral("2048"), makeGame2048Plugin}};
}
