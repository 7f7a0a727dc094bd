/*
 * Puts the action games into fixed scenes on their real page, so that each can be pictured the
 * same way again and again. An opener casts the widget it gets to the game page and its plug-in,
 * loads a hand-made saved game through resume() or starts a new one, and then either halts the
 * timers or lets the run play to its end. The bool it returns says whether the scene was reached.
 * The snake and riruziru scenes are built here, while the other games bring lists of their own
 * that are joined on at the end.
 */
#include "screens/games/action/action_render_entries.h"

#include "game_logic/arcade/game_random.h"
#include "screens/games/action/action_games.h"
#include "screens/games/action/bludiste_plugin.h"
#include "screens/games/action/bludiste_render_entries.h"
#include "screens/games/action/kuzelky_plugin.h"
#include "screens/games/action/kuzelky_render_entries.h"
#include "screens/games/action/match3_plugin.h"
#include "screens/games/action/match3_render_entries.h"
#include "screens/games/action/prak_plugin.h"
#include "screens/games/action/prak_render_entries.h"
#include "screens/games/action/riruziru_plugin.h"
#include "screens/games/action/rovnovaha_plugin.h"
#include "screens/games/action/rovnovaha_render_entries.h"
#include "screens/games/action/snake_plugin.h"
#include "screens/games/action/snake_view.h"
#include "screens/games/action/veda_vozeda_plugin.h"
#include "screens/games/action/veda_vozeda_render_entries.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "utils/clock.h"

namespace {

// Null when the widget is no game page and also when the page hosts another game. A result that is
// not null therefore proves that top is an ArcadeGamePage, which is what lets openSeededSnake()
// use a static_cast.
SnakePlugin* snakeOn(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  return page ? qobject_cast<SnakePlugin*>(page->plugin()) : nullptr;
}

// A "medium" snake of seven segments turning round its fourth meal, held still.
bool openSeededSnake(QWidget* top, bool crashed) {
  SnakePlugin* snake = snakeOn(top);
  if (!snake) return false;
  auto* page = static_cast<ArcadeGamePage*>(top);
  // The fixed seed keeps the set-up repeatable. The game holds a pointer to this generator, so
  // random must be declared before it and outlive it; neither leaves the function, as the page is
  // given only the JSON.
  GameRandom random(17);
  GameSnakeLogic game(20, 20, &random);
  // Neighbouring cells differ by one in exactly one coordinate, from {6, 9} round to {8, 9}. Keep
  // the chain unbroken when changing it, and keep the bend, because the crash below needs a body
  // to run into.
  game.snake = {{6, 9}, {6, 8}, {6, 7}, {7, 7}, {8, 7}, {8, 8}, {8, 9}};
  game.food = {3, 12};
  game.direction = game.nextDirection = SnakeDirection::right;
  game.foodEaten = 6;
  // The score is asked of the same logic after its fields are set, so it agrees with the board
  // saved beside it.
  const ArcadeSavedGame seeded(QStringLiteral("snake"), QStringLiteral("medium"), game.toJson(),
                               game.score(), 47, Clock::instance().now());
  if (!page->resume(seeded)) return false;
  // Still: the step timer of a rendering must not move the snake between pictures.
  snake->stepTimer()->stop();
  // The page's clock runs apart from the snake's step timer, so stopping one does not stop the
  // other.
  page->clock()->stop();
  if (!crashed) return page->isPlaying();
  // Up, left and down into its own body.
  for (SnakeDirection turn : {SnakeDirection::up, SnakeDirection::left, SnakeDirection::down}) {
    // The timer is stopped, so the steps are made by hand. Each turn gets a step of its own before
    // the next swipe; three swipes and a single step would not lead the snake round.
    snake->swipe(turn);
    snake->step();
  }
  return snake->isFinished();
}

// All three entries open the same route and differ in what their callback does with the page. The
// first keeps the default coverage, the other two ask for the sheet.
QList<RenderEntry> snakeRenderEntries() {
  return {gameRenderEntry(QStringLiteral("games-snake"), QStringLiteral("/home/games/snake"),
                          [](QWidget* page) { return openSeededSnake(page, false); }),
          gameRenderEntry(
              QStringLiteral("games-snake-choice"), QStringLiteral("/home/games/snake"),
              [](QWidget* page) {
                SnakePlugin* snake = snakeOn(page);
                // Emitting the plug-in's own signal takes the same way as a request for "fast"
                // made in play. The result tells only that a snake page was found, not that
                // anything opened in answer.
                if (snake) emit snake->variantRequested(QStringLiteral("fast"));
                return snake != nullptr;
              },
              RenderCoverage::sheet),
          gameRenderEntry(
              QStringLiteral("games-snake-crash"), QStringLiteral("/home/games/snake"),
              [](QWidget* page) { return openSeededSnake(page, true); }, RenderCoverage::sheet)};
}

// A ride resumed at 238 m on "normal" with a third of a tank, settled on its wheels, or a new game
// waiting for its first gas; held still either way, so every picture shows the same scene.
bool openRiruziruRide(QWidget* top, bool waiting) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* game = page ? qobject_cast<RiruziruPlugin*>(page->plugin()) : nullptr;
  if (!game) return false;
  if (waiting) {
    page->startNewGame();
  } else {
    // Unlike the snake's, this state is typed by hand, so its keys must stay those the game reads.
    // The score repeats distanceTraveled and has to change with it.
    const ArcadeSavedGame seeded(
        QStringLiteral("riruziru"), QStringLiteral("normal"),
        QStringLiteral(R"({"vehicleId":"monster","fuel":0.34,"distanceTraveled":238,)"
                       R"("gravity":20,"fuelMultiplier":1})"),
        238, 95, Clock::instance().now());
    if (!page->resume(seeded)) return false;
    // Ninety steps of 1/60 s make 1.5 s of game time, run at once without any waiting.
    for (int i = 0; i < 90; ++i) game->advance(1.0 / 60);
  }
  page->frameTicker()->stop();
  page->secondTicker()->stop();
  return page->hasGame();
}

// A ride on "hard" whose tank runs dry in its first step under gas: the result dialog.
bool openRiruziruResult(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* game = page ? qobject_cast<RiruziruPlugin*>(page->plugin()) : nullptr;
  if (!game) return false;
  const ArcadeSavedGame seeded(
      QStringLiteral("riruziru"), QStringLiteral("hard"),
      QStringLiteral(R"({"vehicleId":"tank","fuel":0.00001,"distanceTraveled":412.4,)"
                     R"("gravity":24,"fuelMultiplier":1.6})"),
      412, 188, Clock::instance().now());
  if (!page->resume(seeded)) return false;
  // Set after resume(), since it is the resumed game that must have its gas pressed.
  game->logic()->gasPressed = true;
  // The tickers are left running here, unlike in openRiruziruRide(): the page's own frames have to
  // burn the last fuel and end the run within these 600 ms.
  render_steps::wait(600);
  return game->isFinished();
}

QList<RenderEntry> riruziruRenderEntries() {
  return {
      gameRenderEntry(QStringLiteral("games-riruziru-ride"), QStringLiteral("/home/games/riruziru"),
                      [](QWidget* page) { return openRiruziruRide(page, false); }),
      gameRenderEntry(
          QStringLiteral("games-riruziru-start"), QStringLiteral("/home/games/riruziru"),
          [](QWidget* page) { return openRiruziruRide(page, true); }, RenderCoverage::sheet),
      gameRenderEntry(
          QStringLiteral("games-riruziru-result"), QStringLiteral("/home/games/riruziru"),
          [](QWidget* page) { return openRiruziruResult(page); }, RenderCoverage::sheet)};
}

}  // namespace

QList<RenderEntry> actionGameRenderEntries() {
  return snakeRenderEntries() + match3RenderEntries() + riruziruRenderEntries() +
         bludisteRenderEntries() + prakRenderEntries() + rovnovahaRenderEntries() +
         kuzelkyRenderEntries() + vedaVozedaRenderEntries();
}
