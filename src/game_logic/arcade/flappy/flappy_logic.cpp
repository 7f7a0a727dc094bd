/*
 * Simulates the bird and the scrolling pipes in small time steps and converts the whole state to
 * and from text. A flap only sets the velocity and ends the wait; update does all the moving, in a
 * fixed order: bird, edge test, pipes, scoring, removal, spawning and finally the pipe collision.
 * Bird and pipes are compared as boxes built from the current state, so no separate hit data has
 * to be kept in step.
 */
#include "game_logic/arcade/flappy/flappy_logic.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

// Far beyond anything a game reaches, but finite: a saved text cannot smuggle in an infinity.
constexpr double kFlappyFar = 1e6;
// Pipes start at least 0.69 apart and are dropped beyond the left edge, so with small steps a game
// holds two at most.
constexpr int kFlappyMaxPipes = 64;

}  // namespace

const QList<FlappyVariantInfo>& flappyVariants() {
  static const QList<FlappyVariantInfo> variants = {
      {"easy", 0.38, 0.22}, {"normal", 0.3, 0.3}, {"hard", 0.22, 0.38}};
  return variants;
}

const FlappyVariantInfo& flappyVariant(const QString& id) {
  for (const FlappyVariantInfo& variant : flappyVariants())
    if (id == QLatin1String(variant.id)) return variant;
  // Relies on "normal" being the second row.
  return flappyVariants()[1];
}

FlappyBox FlappyPipe::topBox() const { return {x, 0, x + FlappyGame::kPipeWidth, gapTop}; }

FlappyBox FlappyPipe::bottomBox() const { return {x, gapBottom, x + FlappyGame::kPipeWidth, 1}; }

FlappyGame FlappyGame::create(const FlappyVariantInfo& variant) {
  FlappyGame game;
  game.gapHeight = variant.gapHeight;
  game.pipeSpeed = variant.pipeSpeed;
  game.pipes << spawnPipe(kFirstPipeX, variant.gapHeight);
  return game;
}

FlappyPipe FlappyGame::spawnPipe(double x, double gapHeight) {
  const double centre = 0.25 + 0.45 * GameRandom::forClass(u"flappy").nextDouble();
  FlappyPipe pipe;
  pipe.x = x;
  // An easy gap of 0.38 around a centre of 0.25 would begin at 0.06 and is moved to 0.1. The gap
  // must not exceed 0.8, or the lower limit would pass the upper one, which std::clamp does not
  // allow.
  pipe.gapTop = std::clamp(centre - gapHeight / 2, 0.1, 0.9 - gapHeight);
  pipe.gapBottom = pipe.gapTop + gapHeight;
  return pipe;
}

FlappyBox FlappyGame::birdBox() const {
  return {kBirdX - kBirdWidth / 2, birdY - kEdgeMargin, kBirdX + kBirdWidth / 2,
          birdY + kEdgeMargin};
}

void FlappyGame::update(double dt) {
  if (waitingForStart || isGameOver) return;
  // The velocity changes before the position, so the bird already moves at the new speed: 0.05 s
  // after a flap it is -0.65 + 0.09 = -0.56, a rise of 0.028.
  birdVelocity = std::min(birdVelocity + kGravity * dt, kMaxFallSpeed);
  birdY += birdVelocity * dt;
  if (birdY + kEdgeMargin >= 1 || birdY - kEdgeMargin <= 0) {
    isGameOver = true;
    // A crash at the edge ends the step here, so the pipes stay put and nothing is scored.
    return;
  }
  for (FlappyPipe& pipe : pipes) pipe.x -= pipeSpeed * dt;
  for (FlappyPipe& pipe : pipes) {
    // The pipe's right edge is compared with the bird's centre, so the point falls when x drops
    // below 0.08. The passed flag keeps later steps from counting the pipe again.
    if (!pipe.passed && pipe.x + kPipeWidth < kBirdX) {
      pipe.passed = true;
      ++score;
    }
  }
  // Removal follows scoring, so a pipe is counted before it can vanish.
  pipes.removeIf([](const FlappyPipe& pipe) { return pipe.x + kPipeWidth < 0; });
  double rightMost = 0;  // no pipe counts as one at 0
  for (const FlappyPipe& pipe : pipes) rightMost = std::max(rightMost, pipe.x);
  // In the normal variant a pipe needs 0.69 / 0.3 = 2.3 s from its start at 1.14, outside the
  // right edge, until the next one is due.
  if (rightMost < kSpawnBelowX) pipes << spawnPipe(kLaterPipeX, gapHeight);
  const FlappyBox bird = birdBox();
  for (const FlappyPipe& pipe : pipes) {
    if (bird.overlaps(pipe.topBox()) || bird.overlaps(pipe.bottomBox())) {
      isGameOver = true;
      return;
    }
  }
}

void FlappyGame::flap() {
  if (isGameOver) return;
  waitingForStart = false;
  birdVelocity = kFlapVelocity;
}

QString FlappyGame::toJson() const {
  using arcade_json::boolean;
  using arcade_json::real;
  QStringList pipeTexts;
  for (const FlappyPipe& p : pipes) {
    pipeTexts << QStringLiteral("{\"x\":%1,\"gapTop\":%2,\"gapBottom\":%3,\"passed\":%4}")
                     .arg(real(p.x), real(p.gapTop), real(p.gapBottom), boolean(p.passed));
  }
  return QStringLiteral(
             "{\"gapHeight\":%1,\"pipeSpeed\":%2,\"birdY\":%3,\"birdVelocity\":%4,"
             "\"waitingForStart\":%5,\"pipes\":[%6],\"score\":%7,\"isGameOver\":%8}")
      .arg(real(gapHeight), real(pipeSpeed), real(birdY), real(birdVelocity),
           boolean(waitingForStart), pipeTexts.join(u','), QString::number(score),
           boolean(isGameOver));
}

FlappyGame FlappyGame::fromJson(const QString& text) {
  using namespace arcade_json;
  const QJsonObject object = parseObject(text);
  FlappyGame game;
  game.gapHeight = readReal(object, QStringLiteral("gapHeight"), 0, kMaxGapHeight);
  if (game.gapHeight <= 0) fail(QStringLiteral("\"gapHeight\" is not above 0"));
  game.pipeSpeed = readReal(object, QStringLiteral("pipeSpeed"), 0, kFlappyFar);
  game.birdY = readReal(object, QStringLiteral("birdY"), -kFlappyFar, kFlappyFar);
  game.birdVelocity = readReal(object, QStringLiteral("birdVelocity"), -kFlappyFar, kFlappyFar);
  game.waitingForStart = readBool(object, QStringLiteral("waitingForStart"));
  const QJsonArray pipes = readArray(object, QStringLiteral("pipes"));
  if (pipes.size() > kFlappyMaxPipes)
    fail(QStringLiteral("\"pipes\" holds %1 pipes, more than a game has").arg(pipes.size()));
  for (const QJsonValue& value : pipes) {
    // toObject would turn any other value into an empty object, so the kind is tested first.
    if (!value.isObject()) fail(QStringLiteral("\"pipes\" holds a value that is no pipe"));
    const QJsonObject o = value.toObject();
    FlappyPipe pipe;
    pipe.x = readReal(o, QStringLiteral("x"), -kFlappyFar, kFlappyFar);
    pipe.gapTop = readReal(o, QStringLiteral("gapTop"), 0, 1);
    // The lower limit is the top just read, so a restored gap cannot be upside down.
    pipe.gapBottom = readReal(o, QStringLiteral("gapBottom"), pipe.gapTop, 1);
    pipe.passed = readBool(o, QStringLiteral("passed"));
    game.pipes << pipe;
  }
  game.score = int(readInt(object, QStringLiteral("score"), 0, 1'000'000'000));
  game.isGameOver = readBool(object, QStringLiteral("isGameOver"));
  return game;
}
