#include "screens/games/action/veda_vozeda_render_entries.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "game_logic/arcade/frame_ticker.h"
#include "game_logic/arcade/game_random.h"
#include "screens/games/action/veda_vozeda_plugin.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "utils/clock.h"
#include "widgets/game_drawing_pad/game_drawing_pad.h"

namespace vv_render {

constexpr double kFrame = 1.0 / 60;

VedaVozedaPlugin* gameOn(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  return page ? qobject_cast<VedaVozedaPlugin*>(page->plugin()) : nullptr;
}

void holdStill(ArcadeGamePage* page) {
  page->frameTicker()->stop();
  page->secondTicker()->stop();
}

// A "normal" ride resumed at 42 m, with the terrain dealt from a fixed seed so every picture shows
// the same strip.
bool resumeRide(ArcadeGamePage* page, double speedFactor = 1.0, double lock = 0) {
  const QString state =
      QStringLiteral(R"({"baseSpeed":0.65,"segmentWidth":5.0,"gridSize":12,"drawTimeLimit":3.0,)"
                     R"("tolerance":0.0,"label":"Normálně","scrollOffset":8.4,)"
                     R"("currentSpeed":0.65,"distanceTraveled":8.4,"bonusPoints":31.0,)"
                     R"("speedFactor":%1,"speedFactorLockTime":%2,"wheelChanges":2,)"
                     R"("correctWheelCount":1,"totalWheelCount":2,"isGameOver":false,)"
                     R"("waitingForStart":false,"vehicleAngle":0.0,"terrainY":0.75})")
          .arg(speedFactor)
          .arg(lock);
  const ArcadeSavedGame saved(QStringLiteral("veda-vozeda"), QStringLiteral("normal"), state, 100,
                              64, Clock::instance().now());
  GameRandom::fixSeed(58);
  const bool resumed = page->resume(saved);
  GameRandom::fixSeed(std::nullopt);
  return resumed;
}

// Steps the ride frame by frame until `done` holds (at most a minute of play).
template <class Done>
bool rideUntil(VedaVozedaPlugin* game, Done done) {
  GameRandom::fixSeed(58);
  for (int i = 0; i < 3600 && !done(); ++i) game->advance(kFrame);
  GameRandom::fixSeed(std::nullopt);
  return done();
}

// Taps the pad's grid on the cells of its own pattern but for every third one, as a quick but
// fair drawing would.
void drawMostOfThePattern(GameDrawingPad* pad) {
  QWidget* grid = pad->gridArea();
  const WheelGrid& pattern = pad->idealBitmap();
  const double cell = double(grid->width()) / pattern.size();
  int counted = 0;
  for (int r = 0; r < pattern.size(); ++r) {
    for (int k = 0; k < pattern[r].size(); ++k) {
      if (!pattern[r][k] || ++counted % 3 == 0) continue;
      const QPointF at((k + 0.5) * cell, (r + 0.5) * cell);
      QMouseEvent press(QEvent::MouseButtonPress, at, grid->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(grid, &press);
    }
  }
}

// Rides the resumed game on to its next terrain, opens the drawing pad there and draws most of
// the pattern on it; the pad, or none.
GameDrawingPad* drawOnNextPad(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  VedaVozedaPlugin* game = gameOn(top);
  if (!game || !resumeRide(page)) return nullptr;
  holdStill(page);
  GameVedaVozedaLogic* logic = game->logic();
  if (!rideUntil(game, [logic] { return logic->upcomingKind().has_value(); })) return nullptr;
  game->openDrawingPad();
  GameDrawingPad* pad = game->pad();
  if (!pad) return nullptr;
  pad->ticker()->stop();
  render_steps::wait(100);
  drawMostOfThePattern(pad);
  return pad;
}

bool openRide(QWidget* top) {
  GameDrawingPad* pad = drawOnNextPad(top);
  if (!pad) return false;
  pad->confirmButton()->click();
  render_steps::wait(100);
  VedaVozedaPlugin* game = gameOn(top);
  GameVedaVozedaLogic* logic = game->logic();
  // On to the next coming terrain while the badge still shows.
  rideUntil(game, [logic] { return logic->upcomingKind() || logic->matchBadgeTime() < 0.6; });
  return logic->lastMatch().has_value() && logic->wheelBitmap().has_value();
}

bool openPad(QWidget* top) {
  GameDrawingPad* pad = drawOnNextPad(top);
  if (!pad) return false;
  pad->patternButton()->click();
  return gameOn(top)->logic()->isDrawing();
}

// A wheel so poor that the ride crashes two seconds later.
bool openCrash(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  VedaVozedaPlugin* game = gameOn(top);
  if (!game || !resumeRide(page, 0.18, 4.0)) return false;
  render_steps::wait(2600);
  return game->isFinished();
}

RenderEntry entry(const char* name, std::function<bool(QWidget*)> open,
                  RenderCoverage coverage = RenderCoverage::sheet) {
  return gameRenderEntry(
      QString::fromLatin1(name), QStringLiteral("/home/games/veda-vozeda"),
      [open = std::move(open)](QWidget* page) { return open(page); }, coverage);
}

}  // namespace vv_render

QList<RenderEntry> vedaVozedaRenderEntries() {
  return {vv_render::entry("games-veda-vozeda-ride", vv_render::openRide, RenderCoverage::full),
          vv_render::entry("games-veda-vozeda-choice",
                           [](QWidget* page) {
                             VedaVozedaPlugin* game = vv_render::gameOn(page);
                             if (game) emit game->variantRequested(QStringLiteral("hard"));
                             return game != nullptr;
                           }),
          vv_render::entry("games-veda-vozeda-start",
                           [](QWidget* top) {
                             auto* page = qobject_cast<ArcadeGamePage*>(top);
                             if (!vv_render::gameOn(top)) return false;
                             page->startNewGame();
                             vv_render::holdStill(page);
                             return page->hasGame();
                           }),
          vv_render::entry("games-veda-vozeda-pad", vv_render::openPad),
          vv_render::entry("games-veda-vozeda-crash", vv_render::openCrash)};
}
