/*
 * Sets up the bowling pictures by driving a real game page into a chosen scene. openKuzelky
 * resumes a seeded game, stops the page's tickers and steps the game by hand, so the picture does
 * not depend on how fast the machine runs. It returns false when the scene could not be reached.
 */
#include "screens/games/action/kuzelky_render_entries.h"

#include <QPushButton>

#include "screens/games/action/kuzelky_plugin.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "utils/clock.h"

namespace {

enum class KuzelkyScene { aiming, timing, result, finished };

// Frames 1 … 5 played (a strike, a spare and open frames), resumed on "normal" at frame 6.
const char kKuzelkySeededState[] =
    R"({"ballRadius":0.25,"timingSweepSpeed":6.3,"frame":6,"rollInFrame":1,)"
    R"("rolls":[10,7,3,9,0,3,4,8,1]})";

// The game held still, so every picture shows the same scene.
bool openKuzelky(QWidget* top, KuzelkyScene scene) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* game = page ? qobject_cast<KuzelkyPlugin*>(page->plugin()) : nullptr;
  if (!game) return false;
  QString state = QString::fromLatin1(kKuzelkySeededState);
  if (scene == KuzelkyScene::finished)
    // Nine frames in; the tenth's open frame ends the game at "Další hod".
    state =
        QStringLiteral(R"({"ballRadius":0.33,"timingSweepSpeed":4.5,"frame":10,"rollInFrame":1,)"
                       R"("rolls":[10,7,3,9,0,3,4,8,1,10,10,6,2,5,5]})");
  // The variant id and the state travel separately: the logic is read from the state alone, ball
  // radius and sweep speed included, while the id supplies the label. The two are therefore
  // switched together for the finished scene.
  const ArcadeSavedGame seeded(QStringLiteral("kuzelky"),
                               QLatin1String(scene == KuzelkyScene::finished ? "easy" : "normal"),
                               state, 0, 214, Clock::instance().now());
  if (!page->resume(seeded)) return false;
  // Both tickers stop before the scene is stepped, so no tick of the page slips in between the
  // steps below.
  page->frameTicker()->stop();
  page->secondTicker()->stop();
  GameKuzelkyLogic* logic = game->logic();
  logic->aim = 0.3;
  switch (scene) {
    case KuzelkyScene::aiming:
      break;
    case KuzelkyScene::timing:
      game->gameView()->throwButton()->click();
      // Two steps put the sweep 0.1 s of game time past the press.
      game->advance(0.05);
      game->advance(0.05);
      break;
    case KuzelkyScene::result:
    case KuzelkyScene::finished: {
      logic->aim = scene == KuzelkyScene::result ? -0.05 : 0.95;
      // The throw follows with no time step in between, so the timing value is the one startTiming
      // leaves and not one that depends on a click's moment.
      logic->startTiming();
      logic->launch();
      // At most 3000 steps of 1/60 s, that is 50 s of game time, so a roll that never settles
      // cannot hang the run.
      for (int i = 0; i < 3000 && logic->phase() != KuzelkyPhase::showResult; ++i)
        game->advance(1.0 / 60);
      if (scene == KuzelkyScene::result) break;
      // Whatever the first roll knocked, the second misses to the side.
      game->gameView()->nextButton()->click();
      logic->startTiming();
      logic->launch();
      for (int i = 0; i < 3000 && logic->phase() != KuzelkyPhase::showResult; ++i)
        game->advance(1.0 / 60);
      // Only an open tenth frame ends here: pins must still stand after its second roll, since a
      // strike or a spare there would earn another roll.
      if (logic->frame() == 10 && logic->rollInFrame() == 2 && logic->standingPinCount() > 0) {
        game->gameView()->nextButton()->click();
        // The page has to run again to take notice of the end, so its frame ticker is restarted
        // and given 300 ms.
        page->frameTicker()->start();
        render_steps::wait(300);
        return game->isFinished();
      }
      return false;
    }
  }
  // The aim was written straight into the logic, past the slider, so the view has to read it
  // again.
  game->gameView()->refresh();
  return page->hasGame();
}

RenderEntry kuzelkyEntry(const char* name, KuzelkyScene scene, RenderCoverage coverage) {
  return gameRenderEntry(
      QString::fromLatin1(name), QStringLiteral("/home/games/kuzelky"),
      [scene](QWidget* page) { return openKuzelky(page, scene); }, coverage);
}

}  // namespace

QList<RenderEntry> kuzelkyRenderEntries() {
  return {kuzelkyEntry("games-kuzelky-aim", KuzelkyScene::aiming, RenderCoverage::full),
          gameRenderEntry(
              QStringLiteral("games-kuzelky-choice"), QStringLiteral("/home/games/kuzelky"),
              [](QWidget* page) {
                auto* arcade = qobject_cast<ArcadeGamePage*>(page);
                auto* game = arcade ? qobject_cast<KuzelkyPlugin*>(arcade->plugin()) : nullptr;
                // The chooser exists only once the page has asked for the view before the game.
                if (!game || !game->chooser()) return false;
                game->chooser()->variantButton(QStringLiteral("hard"))->click();
                return true;
              },
              RenderCoverage::sheet),
          kuzelkyEntry("games-kuzelky-timing", KuzelkyScene::timing, RenderCoverage::sheet),
          kuzelkyEntry("games-kuzelky-result", KuzelkyScene::result, RenderCoverage::sheet),
          kuzelkyEntry("games-kuzelky-end", KuzelkyScene::finished, RenderCoverage::sheet)};
}
