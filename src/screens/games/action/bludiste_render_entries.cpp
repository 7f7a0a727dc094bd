#include "screens/games/action/bludiste_render_entries.h"

#include "screens/games/action/bludiste_plugin.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "utils/clock.h"

namespace {

// Long enough for the look for a motion sensor (half a second at most) before the game opens.
constexpr int kSettleMs = 700;

BludistePlugin* bludisteOn(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  return page ? qobject_cast<BludistePlugin*>(page->plugin()) : nullptr;
}

// A game of "hard" resumed at 41.5 s with the ball halfway down the maze, or a new one waiting
// for its start tap; held still either way, so every picture shows the same scene.
bool openBludisteGame(QWidget* top, bool waiting) {
  BludistePlugin* game = bludisteOn(top);
  if (!game) return false;
  auto* page = static_cast<ArcadeGamePage*>(top);
  if (waiting) {
    page->startNewGame();
  } else {
    const ArcadeSavedGame seeded(QStringLiteral("bludiste"), QStringLiteral("hard"),
                                 QStringLiteral(R"({"levelIndex":2,"elapsedSeconds":41.5})"), 1790,
                                 47, Clock::instance().now());
    if (!page->resume(seeded)) return false;
    game->logic()->ball().setTransform(QPointF(2.3, 7.05), 0);
  }
  page->frameTicker()->stop();
  page->secondTicker()->stop();
  return page->hasGame();
}

// A game of "easy" whose ball stands in the goal: the first step wins it.
bool openBludisteResult(QWidget* top) {
  BludistePlugin* game = bludisteOn(top);
  if (!game) return false;
  auto* page = static_cast<ArcadeGamePage*>(top);
  const ArcadeSavedGame seeded(QStringLiteral("bludiste"), QStringLiteral("easy"),
                               QStringLiteral(R"({"levelIndex":0,"elapsedSeconds":24.5})"), 1050,
                               31, Clock::instance().now());
  if (!page->resume(seeded)) return false;
  game->logic()->ball().setTransform(QPointF(7, 1.2), 0);
  render_steps::wait(300);
  return game->isFinished();
}

}  // namespace

QList<RenderEntry> bludisteRenderEntries() {
  return {gameRenderEntry(
              QStringLiteral("games-bludiste-roll"), QStringLiteral("/home/games/bludiste"),
              [](QWidget* page) { return openBludisteGame(page, false); }, RenderCoverage::full,
              kSettleMs),
          gameRenderEntry(
              QStringLiteral("games-bludiste-choice"), QStringLiteral("/home/games/bludiste"),
              [](QWidget* page) { return bludisteOn(page) != nullptr; }, RenderCoverage::sheet,
              kSettleMs),
          gameRenderEntry(
              QStringLiteral("games-bludiste-start"), QStringLiteral("/home/games/bludiste"),
              [](QWidget* page) { return openBludisteGame(page, true); }, RenderCoverage::sheet,
              kSettleMs),
          gameRenderEntry(
              QStringLiteral("games-bludiste-result"), QStringLiteral("/home/games/bludiste"),
              [](QWidget* page) { return openBludisteResult(page); }, RenderCoverage::sheet,
              kSettleMs)};
}
