/*
 * Stages four moments of the slingshot game by driving the real page and its logic rather than
 * faking a state. The openers find the plug-in on the page, ask for a variant, start a new game,
 * then pull, launch and step the plug-in by hand with a fixed frame time. The aiming, flying and
 * shot-result scenes stop the page's tickers at the end, while the cleared one leaves them running
 * so the page can finish the game itself. An opener returns false when its moment was not reached.
 */
#include "screens/games/action/prak_render_entries.h"

#include "screens/games/action/prak_plugin.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"

namespace {

// A fixed step makes a frame count mean the same moment on each run: 32 frames are about 0.53 s of
// game time.
constexpr double kPrakRenderFrame = 1.0 / 60;

// Null for a null widget, a page of another kind or another game's plug-in. A non-null result
// therefore also proves that `top` is an ArcadeGamePage, which the static_casts below rely on.
PrakPlugin* prakOn(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  return page ? qobject_cast<PrakPlugin*>(page->plugin()) : nullptr;
}

// Holds the scene still, so every picture shows the same moment; the status line reads the steps
// given here.
bool holdPrak(ArcadeGamePage* page) {
  emit page->plugin()->changed();
  page->frameTicker()->stop();
  page->secondTicker()->stop();
  return page->hasGame();
}

enum class PrakScene { aiming, flying, shotResult };

// A new game of `variant` at the given moment of its first shot.
bool openPrakScene(QWidget* top, const char* variant, PrakScene scene) {
  PrakPlugin* game = prakOn(top);
  if (!game) return false;
  auto* page = static_cast<ArcadeGamePage*>(top);
  emit game->variantRequested(QString::fromLatin1(variant));
  page->startNewGame();
  GamePrakLogic* logic = game->logic();
  if (!logic) return false;
  logic->startDrag();
  // The pull is left held, so after its single frame the phase must still be dragging.
  if (scene == PrakScene::aiming) {
    logic->updateDrag(-0.95, -0.75);
    game->advance(kPrakRenderFrame);
    return holdPrak(page) && logic->phase() == PrakPhase::dragging;
  }
  logic->updateDrag(-1.3, -0.5);
  logic->launch();
  // 2000 frames (about 33 s) is only a cap: a shot that never reaches its result ends the loop and
  // fails the phase check instead of hanging.
  const int frames = scene == PrakScene::flying ? 32 : 2000;
  for (int i = 0; i < frames && logic->phase() != PrakPhase::showResult; ++i)
    game->advance(kPrakRenderFrame);
  if (scene == PrakScene::flying) return holdPrak(page) && logic->phase() == PrakPhase::launched;
  return holdPrak(page) && logic->phase() == PrakPhase::showResult;
}

// "easy" cleared by its second ball: the last frames are the page's own, which then store the
// result and show its dialog.
bool openClearedPrak(QWidget* top) {
  PrakPlugin* game = prakOn(top);
  if (!game) return false;
  auto* page = static_cast<ArcadeGamePage*>(top);
  emit game->variantRequested(QStringLiteral("easy"));
  page->startNewGame();
  GamePrakLogic* logic = game->logic();
  if (!logic) return false;
  for (int shot = 0; shot < 2; ++shot) {
    logic->startDrag();
    logic->updateDrag(0, -1.4);
    logic->launch();
    logic->ballBody().setTransform(QPointF(1.5, -2), 0);
    // Stops 1.5 s into settling at the latest. The first shot is then played on to its result; the
    // second is left settling, so the blocks can still be moved before it ends.
    while (logic->phase() == PrakPhase::launched ||
           (logic->phase() == PrakPhase::settling && logic->settleTime() < 1.5))
      game->advance(kPrakRenderFrame);
    if (shot == 0) {
      while (logic->phase() == PrakPhase::settling) game->advance(kPrakRenderFrame);
      logic->advanceFromResult();
    }
  }
  // Every block far off, as a perfect second shot would leave them.
  for (int i = 0; i < logic->blockCount(); ++i) {
    PhysicsBody body = logic->blockBody(i);
    if (!body.isNull()) body.setTransform(QPointF(30 + 2 * i, 30), 0);
  }
  // The tickers still run here, so the page's own frames end the shot during this wait.
  render_steps::wait(900);
  return game->isFinished() && logic->isCleared();
}

}  // namespace

QList<RenderEntry> prakRenderEntries() {
  return {gameRenderEntry(
              QStringLiteral("games-prak-aim"), QStringLiteral("/home/games/prak"),
              [](QWidget* page) { return openPrakScene(page, "normal", PrakScene::aiming); }),
          gameRenderEntry(
              QStringLiteral("games-prak-flight"), QStringLiteral("/home/games/prak"),
              [](QWidget* page) { return openPrakScene(page, "hard", PrakScene::flying); },
              RenderCoverage::sheet),
          gameRenderEntry(
              QStringLiteral("games-prak-shot"), QStringLiteral("/home/games/prak"),
              [](QWidget* page) { return openPrakScene(page, "easy", PrakScene::shotResult); },
              RenderCoverage::sheet),
          gameRenderEntry(
              QStringLiteral("games-prak-cleared"), QStringLiteral("/home/games/prak"),
              [](QWidget* page) { return openClearedPrak(page); }, RenderCoverage::sheet)};
}
