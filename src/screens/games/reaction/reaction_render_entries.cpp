/*
 * Brings the reaction games into fixed states so that their pages can be rendered. An opener
 * checks that the widget is a game page with the plugin it expects, returns false if not, and then
 * sets the state. Flappy, colour match and number rush build a game object and resume it as if it
 * had been saved; the click test and Simon says are driven through their plugins' own calls. Where
 * a running timer would alter the picture, it is stopped or its wait is dropped. The list at the
 * end ties the openers to names and page paths.
 */
#include "screens/games/reaction/reaction_render_entries.h"

#include <QPushButton>

#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "screens/games/reaction/color_match_plugin.h"
#include "screens/games/reaction/cps_plugin.h"
#include "screens/games/reaction/flappy_plugin.h"
#include "screens/games/reaction/number_rush_plugin.h"
#include "screens/games/reaction/reaction_games.h"
#include "screens/games/reaction/simon_says_plugin.h"
#include "utils/clock.h"

namespace {

// A flappy game in flight: three pipes passed, the bird rising between two pipes.
bool openSeededFlappy(QWidget* top) {
  // The cast gives null for a widget of another class, and the test of page comes first so that
  // plugin() is not called on null.
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  if (!page || !qobject_cast<FlappyPlugin*>(page->plugin())) return false;
  FlappyGame game = FlappyGame::create(flappyVariant(QStringLiteral("normal")));
  game.waitingForStart = false;
  game.birdY = 0.42;
  game.birdVelocity = -0.3;
  game.score = 3;
  game.pipes = {FlappyPipe{0.12, 0.22, 0.52, true}, FlappyPipe{0.81, 0.36, 0.66, false}};
  // The state goes through its JSON form, so the page takes it in the way it takes a saved game.
  const ArcadeSavedGame seeded(QStringLiteral("flappy"), QStringLiteral("normal"), game.toJson(),
                               game.score, 23, Clock::instance().now());
  if (!page->resume(seeded)) return false;
  // Shown still: the ticker of a rendering must not move the bird between pictures.
  page->plugin()->phaseChanged(ArcadePhase::paused);
  return true;
}

// A 10-second click test four seconds in, held still.
bool openSeededCps(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* cps = page ? qobject_cast<CpsPlugin*>(page->plugin()) : nullptr;
  if (!cps) return false;
  // Clicks and seconds are fed in by direct calls, so four seconds of play pass without waiting.
  for (int i = 0; i < 27; ++i) cps->registerClick();
  for (int i = 0; i < 4; ++i) cps->tickSecond();
  // The real timer would otherwise go on ticking and change the picture.
  cps->secondTimer()->stop();
  return cps->isRunning();
}

// A colour match game at level 8 on its 4×4 grid, a life lost.
bool openSeededColorMatch(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  if (!page || !qobject_cast<ColorMatchPlugin*>(page->plugin())) return false;
  // The seed is fixed before create and released after the last guess, so whatever the game draws
  // on the way is the same in each run.
  GameRandom::fixSeed(31);
  ColorMatchGame game = ColorMatchGame::create(colorMatchVariant(QStringLiteral("normal")));
  // Seven right guesses lead from level 1 to level 8. oddIndex is read anew on each pass, as it
  // belongs to the current grid.
  for (int i = 0; i < 7; ++i) game.guess(game.oddIndex);
  // The tile after the odd one is wrong wherever the odd one is. The remainder wraps at the end:
  // with 16 tiles, odd index 15 gives tile 0.
  game.guess((game.oddIndex + 1) % game.totalCells());
  GameRandom::fixSeed(std::nullopt);
  const ArcadeSavedGame seeded(QStringLiteral("color_match"), QStringLiteral("normal"),
                               game.toJson(), game.score, 38, Clock::instance().now());
  return page->resume(seeded);
}

// A number rush game at 17 with 23.4 s on the clock, held still.
bool openSeededNumberRush(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* rush = page ? qobject_cast<NumberRushPlugin*>(page->plugin()) : nullptr;
  if (!rush) return false;
  // Only the making of the grid needs the seed; the taps below follow the numbers on it.
  GameRandom::fixSeed(29);
  NumberRushGame game = NumberRushGame::create();
  GameRandom::fixSeed(std::nullopt);
  // indexOf finds the tile that holds n, so the numbers 1 to 16 are tapped in order and 17 is due
  // next.
  for (int n = 1; n <= 16; ++n) game.tap(int(game.cells.indexOf(n)));
  const ArcadeSavedGame seeded(QStringLiteral("number_rush"), QStringLiteral("5x5"), game.toJson(),
                               NumberRushGame::scoreFor(23'000), 23, Clock::instance().now());
  if (!page->resume(seeded)) return false;
  // A save holds whole seconds, so resume sets the clock to 23 000 ms; this puts the missing 400
  // ms back.
  rush->setGame(game, 23'400);
  // Has to come after resume. setGame leaves the timer as it is, and one more step would show 23.5
  // s.
  rush->stepTimer()->stop();
  return true;
}

// Simon says in round 4 of "hard", the player's turn.
bool openSeededSimon(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* simon = page ? qobject_cast<SimonSaysPlugin*>(page->plugin()) : nullptr;
  if (!simon) return false;
  simon->selectVariant(QStringLiteral("hard"));
  // The click starts a game the usual way, so the page counts as playing. setGame then swaps in a
  // known sequence and drops any pending wait, so the playback of the first game cannot go on over
  // it.
  simon->startButton()->click();
  simon->setGame(
      SimonSaysLogic::withSequence(SimonSaysVariant::byId(QStringLiteral("hard")), {2, 5, 0, 3}),
      SimonSaysPlugin::Phase::playerInput);
  return page->isPlaying();
}

// A finished 5-second click test: its result in the area.
bool openFinishedCps(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* cps = page ? qobject_cast<CpsPlugin*>(page->plugin()) : nullptr;
  if (!cps) return false;
  cps->selectVariant(QStringLiteral("5s"));
  // All clicks come before the seconds, since the fifth second ends the 5-second test.
  for (int i = 0; i < 32; ++i) cps->registerClick();
  for (int i = 0; i < 5; ++i) cps->tickSecond();
  return cps->isFinished();
}

// Simon says' own panel before a game, "hard" chosen.
bool openSimonPanel(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* simon = page ? qobject_cast<SimonSaysPlugin*>(page->plugin()) : nullptr;
  if (!simon) return false;
  simon->selectVariant(QStringLiteral("hard"));
  // Choosing a variant must not start a game, or the panel would give way to the pad.
  return !page->hasGame();
}

// Simon says' results after five completed rounds (a star).
bool openSimonResult(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* simon = page ? qobject_cast<SimonSaysPlugin*>(page->plugin()) : nullptr;
  if (!simon) return false;
  simon->startButton()->click();
  // Six colours mean round 6, so five rounds are complete and the score is 10 × 5 = 50.
  const QList<int> sequence = {0, 3, 1, 2, 2, 0};
  simon->setGame(
      SimonSaysLogic::withSequence(SimonSaysVariant::byId(QStringLiteral("normal")), sequence),
      SimonSaysPlugin::Phase::playerInput);
  // The sequence begins with 0, so a tap on 1 is wrong and ends the game once the tap's light is
  // over.
  simon->tapColor(1);
  // Runs the waiting step at once, so the result is there without waiting for the timer.
  simon->finishWait();
  return simon->phase() == SimonSaysPlugin::Phase::gameOver;
}

}  // namespace

// Entries may share a page path, as "games-simon-says" and "games-simon-says-panel" do; the name
// and the opener tell them apart.
QList<RenderEntry> reactionGameRenderEntries() {
  return {
      gameRenderEntry(QStringLiteral("games-flappy"), QStringLiteral("/home/games/flappy"),
                      [](QWidget* page) { return openSeededFlappy(page); }),
      gameRenderEntry(QStringLiteral("games-cps"), QStringLiteral("/home/games/cps"),
                      [](QWidget* page) { return openSeededCps(page); }),
      gameRenderEntry(QStringLiteral("games-color-match"),
                      QStringLiteral("/home/games/color-match"),
                      [](QWidget* page) { return openSeededColorMatch(page); }),
      gameRenderEntry(QStringLiteral("games-number-rush"),
                      QStringLiteral("/home/games/number-rush"),
                      [](QWidget* page) { return openSeededNumberRush(page); }),
      gameRenderEntry(QStringLiteral("games-simon-says"), QStringLiteral("/home/games/simon-says"),
                      [](QWidget* page) { return openSeededSimon(page); }),
      gameRenderEntry(
          QStringLiteral("games-cps-result"), QStringLiteral("/home/games/cps"),
          [](QWidget* page) { return openFinishedCps(page); }, RenderCoverage::sheet),
      gameRenderEntry(
          QStringLiteral("games-simon-says-panel"), QStringLiteral("/home/games/simon-says"),
          [](QWidget* page) { return openSimonPanel(page); }, RenderCoverage::sheet),
      gameRenderEntry(
          QStringLiteral("games-simon-says-result"), QStringLiteral("/home/games/simon-says"),
          [](QWidget* page) { return openSimonResult(page); }, RenderCoverage::sheet)};
}
