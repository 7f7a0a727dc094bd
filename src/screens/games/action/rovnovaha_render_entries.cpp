#include "screens/games/action/rovnovaha_render_entries.h"

#include <numbers>

#include "screens/games/action/rovnovaha_plugin.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "utils/clock.h"

namespace {

RovnovahaPlugin* rovnovahaOn(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  return page ? qobject_cast<RovnovahaPlugin*>(page->plugin()) : nullptr;
}

bool resumeBalanceRide(ArcadeGamePage* page, const char* level, const QString& state, qint64 score,
                       qint64 seconds) {
  const ArcadeSavedGame seeded(QStringLiteral("rovnovaha"), QString::fromLatin1(level), state,
                               score, seconds, Clock::instance().now());
  return page->resume(seeded);
}

// Moves the whole motorbike by `shift` and turns it to `angle` about its chassis centre.
void moveBalanceBike(VehicleBodySet& bike, QPointF shift, double angle) {
  const QPointF from = bike.chassis.position();
  const QPointF centre = from + shift;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  for (PhysicsBody body : {bike.chassis, bike.rearWheel, bike.frontWheel}) {
    const QPointF offset = body.position() - from;
    body.setTransform(
        centre + QPointF(c * offset.x() - s * offset.y(), s * offset.x() + c * offset.y()), angle);
  }
}

// A ride on "easy" resumed at 31.4 s past its first checkpoint, driven for two and a half seconds
// with gas and the nose held down now and then (gas alone rears it up), held still so that every
// picture shows the same scene; or a new ride behind its overlay.
bool openBalanceRide(QWidget* top, bool waiting) {
  RovnovahaPlugin* game = rovnovahaOn(top);
  if (!game) return false;
  auto* page = static_cast<ArcadeGamePage*>(top);
  if (waiting) {
    page->startNewGame();
  } else {
    if (!resumeBalanceRide(
            page, "easy",
            QStringLiteral(R"({"variantId":"easy","elapsedTime":31.4,"checkpointsReached":1,)"
                           R"("isComplete":false})"),
            100, 40))
      return false;
    GameRovnovahaLogic* logic = game->logic();
    logic->gasPressed = true;
    for (int i = 0; i < 150; ++i) {
      logic->leanForwardPressed = i % 10 < 4;
      game->advance(1.0 / 60);
    }
    logic->gasPressed = false;
    logic->leanForwardPressed = false;
    emit game->statusChanged();
  }
  page->frameTicker()->stop();
  page->secondTicker()->stop();
  return page->hasGame();
}

// A "hard" ride past two checkpoints laid on its back: the fall's result. Or an "easy" ride at
// 48.2 s set down just before the finish: the gold finish's result.
bool openBalanceResult(QWidget* top, bool finish) {
  RovnovahaPlugin* game = rovnovahaOn(top);
  if (!game) return false;
  auto* page = static_cast<ArcadeGamePage*>(top);
  const QString state =
      finish ? QStringLiteral(R"({"variantId":"easy","elapsedTime":48.2,"checkpointsReached":3,)"
                              R"("isComplete":false})")
             : QStringLiteral(R"({"variantId":"hard","elapsedTime":71.9,"checkpointsReached":2,)"
                              R"("isComplete":false})");
  if (!resumeBalanceRide(page, finish ? "easy" : "hard", state, finish ? 300 : 200, 96))
    return false;
  GameRovnovahaLogic* logic = game->logic();
  if (finish) {
    const double x = 54.6;
    moveBalanceBike(logic->vehicle(),
                    QPointF(x - GameRovnovahaLogic::kStartX,
                            GameRovnovahaLogic::terrainY(QStringLiteral("easy"), x)),
                    0);
  } else {
    moveBalanceBike(logic->vehicle(), QPointF(0, 0.4), std::numbers::pi);
  }
  render_steps::wait(finish ? 600 : 1500);
  return game->isFinished();
}

}  // namespace

QList<RenderEntry> rovnovahaRenderEntries() {
  return {gameRenderEntry(QStringLiteral("games-rovnovaha-ride"),
                          QStringLiteral("/home/games/rovnovaha"),
                          [](QWidget* page) { return openBalanceRide(page, false); }),
          gameRenderEntry(
              QStringLiteral("games-rovnovaha-start"), QStringLiteral("/home/games/rovnovaha"),
              [](QWidget* page) { return openBalanceRide(page, true); }, RenderCoverage::sheet),
          gameRenderEntry(
              QStringLiteral("games-rovnovaha-fall"), QStringLiteral("/home/games/rovnovaha"),
              [](QWidget* page) { return openBalanceResult(page, false); }, RenderCoverage::sheet),
          gameRenderEntry(
              QStringLiteral("games-rovnovaha-finish"), QStringLiteral("/home/games/rovnovaha"),
              [](QWidget* page) { return openBalanceResult(page, true); }, RenderCoverage::sheet)};
}
