#include "screens/games/action/action_games.h"

#include "screens/games/action/riruziru_plugin.h"
#include "screens/games/arcade_game_page.h"
#include "utils/clock.h"

QList<ArcadeGameEntry> actionGames() { return {{QStringLiteral("riruziru"), makeRiruziruPlugin}}; }

namespace {

// A ride resumed at 238 m on "normal" with a third of a tank, settled on its wheels, or a new game
// waiting for its first gas; held still either way, so every picture shows the same scene.
bool openRiruziruRide(QWidget* top, bool waiting) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* game = page ? qobject_cast<RiruziruPlugin*>(page->plugin()) : nullptr;
  if (!game) return false;
  if (waiting) {
    page->startNewGame();
  } else {
    const ArcadeSavedGame seeded(
        QStringLiteral("riruziru"), QStringLiteral("normal"),
        QStringLiteral(R"({"vehicleId":"monster","fuel":0.34,"distanceTraveled":238,)"
                       R"("gravity":20,"fuelMultiplier":1})"),
        238, 95, Clock::instance().now());
    if (!page->resume(seeded)) return false;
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
  game->logic()->gasPressed = true;
  render_steps::wait(600);
  return game->isFinished();
}

}  // namespace

QList<RenderEntry> actionGameRenderEntries() {
  return {RenderEntry{QStringLiteral("games-riruziru-ride"),
                      QStringLiteral("/home/games/riruziru"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return openRiruziruRide(page, false);
                      }},
          RenderEntry{QStringLiteral("games-riruziru-start"),
                      QStringLiteral("/home/games/riruziru"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return openRiruziruRide(page, true);
                      },
                      RenderCoverage::sheet},
          RenderEntry{QStringLiteral("games-riruziru-result"),
                      QStringLiteral("/home/games/riruziru"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return openRiruziruResult(page);
                      },
                      RenderCoverage::sheet}};
}
