/*
 * Opens the four puzzles in repeatable positions for rendering. Each seeded opener checks that the
 * widget is a game page with the plug-in it expects, builds a game in memory, wraps it as a saved
 * game and has the page resume it. Where a game is drawn at random, the seed is fixed only while
 * it is made and then released. A false result means that the page was of another kind or did not
 * resume.
 */
#include "screens/games/puzzles/puzzles_render_entries.h"

#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "screens/games/puzzles/game_2048_plugin.h"
#include "screens/games/puzzles/lights_out_plugin.h"
#include "screens/games/puzzles/minesweeper_plugin.h"
#include "screens/games/puzzles/puzzles_games.h"
#include "screens/games/puzzles/sudoku_plugin.h"
#include "utils/clock.h"

namespace {

template <class Plugin>
Plugin* puzzlePlugin(QWidget* top, ArcadeGamePage*& page) {
  // The page is handed back through the reference. A plug-in that is not null implies a page that
  // is not null, so callers need to test only the plug-in.
  page = qobject_cast<ArcadeGamePage*>(top);
  return page ? qobject_cast<Plugin*>(page->plugin()) : nullptr;
}

// A medium sudoku after a few minutes: a third of the holes filled, one of them wrong, pencil
// marks in two cells, a cell selected.
bool openSeededSudoku(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  SudokuPlugin* plugin = puzzlePlugin<SudokuPlugin>(top, page);
  if (!plugin) return false;
  GameRandom::fixSeed(13);
  SudokuGame game = SudokuGame::newGame(SudokuDifficulty::byId(QStringLiteral("medium")));
  GameRandom::fixSeed(std::nullopt);
  QList<int> holes;
  for (int i = 0; i < 81; ++i)
    if (game.puzzle[i] == 0) holes << i;
  // With 45 holes, say, indexes 0 to 14 get their right digits, index 15 the wrong one, and the
  // pencil marks go to 43 and 44, which are still empty.
  for (int k = 0; k < holes.size() / 3; ++k)
    game.setCell(holes[k] / 9, holes[k] % 9, game.solution[holes[k]]);
  const int wrong = holes[holes.size() / 3];
  // Steps to the next digit and wraps, so the entry stays within 1 to 9 and always differs from
  // the solution: 4 gives 5, 9 gives 1.
  game.setCell(wrong / 9, wrong % 9, game.solution[wrong] % 9 + 1);
  for (int mark : {2, 5, 9}) game.toggleNote(holes.last() / 9, holes.last() % 9, mark);
  for (int mark : {1, 7})
    game.toggleNote(holes[holes.size() - 2] / 9, holes[holes.size() - 2] % 9, mark);
  const ArcadeSavedGame saved(QStringLiteral("sudoku"), QStringLiteral("medium"), game.toJson(),
                              game.computeScore(187), 187, Clock::instance().now());
  if (!page->resume(saved)) return false;
  // Comes after the resume, since tapCell ignores taps until the game is being played. The cell is
  // one of those filled above, so equal digits light up too.
  plugin->tapCell(holes[2] / 9, holes[2] % 9);
  return true;
}

// A beginner field opened in the middle with two flags set.
bool openSeededMinesweeper(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  MinesweeperPlugin* plugin = puzzlePlugin<MinesweeperPlugin>(top, page);
  if (!plugin) return false;
  GameRandom::fixSeed(21);
  MinesweeperGame game(9, 9, 10);
  game.uncover(4, 4);
  // Released only after the first uncover, so that anything random in that step is repeatable as
  // well.
  GameRandom::fixSeed(std::nullopt);
  int flags = 0;
  for (int r = 0; r < 9 && flags < 2; ++r)
    for (int c = 0; c < 9 && flags < 2; ++c)
      if (game.cell(r, c).isMine) {
        game.toggleFlag(r, c);
        ++flags;
      }
  const ArcadeSavedGame saved(QStringLiteral("minesweeper"), QStringLiteral("beginner"),
                              game.toJson(), 0, 65, Clock::instance().now());
  return page->resume(saved);
}

// A medium board of lights after four presses.
bool openSeededLightsOut(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  LightsOutPlugin* plugin = puzzlePlugin<LightsOutPlugin>(top, page);
  if (!plugin) return false;
  GameRandom::fixSeed(5);
  LightsOutGame game(5, 15);
  GameRandom::fixSeed(std::nullopt);
  game.toggle(0, 1);
  game.toggle(2, 2);
  game.toggle(4, 3);
  game.toggle(1, 4);
  // If the four presses happen to solve the board, a fifth follows, as the entry is meant to show
  // a game in progress.
  if (game.isWon()) game.toggle(0, 0);
  // The saved game's id has an underscore, while the route and the page list use a hyphen.
  const ArcadeSavedGame saved(QStringLiteral("lights_out"), QStringLiteral("medium"), game.toJson(),
                              game.score(42), 42, Clock::instance().now());
  return page->resume(saved);
}

// A 4 × 4 board some way in.
bool openSeeded2048(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  Game2048Plugin* plugin = puzzlePlugin<Game2048Plugin>(top, page);
  if (!plugin) return false;
  // Given cell by cell, with 0 for an empty one, so no seed is needed here.
  const Game2048 game(4, {{2, 4, 8, 16}, {0, 2, 32, 64}, {0, 0, 128, 4}, {2, 0, 0, 1024}}, 1340);
  const ArcadeSavedGame saved(QStringLiteral("2048"), QStringLiteral("4x4"), game.toJson(), 1340,
                              221, Clock::instance().now());
  return page->resume(saved);
}

// The sudoku choice as the page opens, once the pictures have loaded: the variants and the hint
// switch.
bool showSudokuChoice(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  return puzzlePlugin<SudokuPlugin>(top, page) != nullptr;
}

RenderEntry puzzleEntry(const char* name, const char* route, bool (*open)(QWidget*)) {
  return gameRenderEntry(QString::fromLatin1(name), QString::fromLatin1(route),
                         [open](QWidget* page) { return open(page); });
}

}  // namespace

QList<RenderEntry> puzzlesGameRenderEntries() {
  return {puzzleEntry("games-sudoku", "/home/games/sudoku", openSeededSudoku),
          puzzleEntry("games-sudoku-choice", "/home/games/sudoku", showSudokuChoice),
          puzzleEntry("games-minesweeper", "/home/games/minesweeper", openSeededMinesweeper),
          puzzleEntry("games-lights-out", "/home/games/lights-out", openSeededLightsOut),
          puzzleEntry("games-2048", "/home/games/2048", openSeeded2048)};
}
