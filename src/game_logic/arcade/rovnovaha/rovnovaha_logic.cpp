/*
 * Lays out a hilly course, rides a motorbike over it and turns the time into a medal and a score.
 * The constructor builds the ground, the checkpoints and the vehicle from the level's row and the
 * height curve; each update then applies the controls, steps the physics world and tests for a
 * fall, the checkpoints and the finish, in that order. A saved ride comes back through the same
 * constructor, so its course is computed again from the variant id.
 */
#include "game_logic/arcade/rovnovaha/rovnovaha_logic.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

#include "game_logic/arcade/arcade_state_json.h"

namespace {

constexpr double kBalanceRunUpEnd = 5;
constexpr double kBalanceScorePerSecond = 20;
constexpr double kBalanceScoreZeroAtBronze = 1.5;
constexpr int kBalanceScorePerCheckpoint = 100;

const PhysicsMaterial kBalanceCourseMaterial{0.0, 0.85, 0.0};

// The catalogue has to hold this id, since the result is dereferenced directly.
const VehicleConfig& balanceMotorbike() { return *findVehicleConfig(QStringLiteral("motorka")); }

// The cast drops any fraction, so a threshold of 52.5 would read "52s".
QString balanceThresholdText(double threshold) { return QString::number(qint64(threshold)) + u's'; }

}  // namespace

// The list is static because each game keeps a reference to its row for as long as it lives.
const QList<RovnovahaLevel>& rovnovahaLevels() {
  static const QList<RovnovahaLevel> levels = {
      {"easy", 56, {13, 28, 43}, 50, 80, 140, 20},
      {"normal", 64, {12, 26, 40, 54}, 55, 95, 165, 22},
      {"hard", 74, {11, 23, 36, 52, 65}, 65, 115, 210, 25},
  };
  return levels;
}

const RovnovahaLevel& rovnovahaLevel(const QString& id) {
  for (const RovnovahaLevel& level : rovnovahaLevels())
    if (id == QLatin1String(level.id)) return level;
  // Index 1 is "normal", so the order of the rows matters here.
  return rovnovahaLevels()[1];
}

double GameRovnovahaLogic::terrainY(const QString& variantId, double x) {
  if (x < kBalanceRunUpEnd) return 0;
  double h = 0;
  double rampEnd = 0;
  if (variantId == u"easy") {
    h = 1.4 * std::sin(0.15 * x) + 0.55 * std::sin(0.3 * x + 1.0);
    rampEnd = 14;
  } else if (variantId == u"normal") {
    h = 2.2 * std::sin(0.22 * x) + 0.95 * std::sin(0.45 * x + 0.8) + 0.3 * std::sin(0.9 * x);
    rampEnd = 16;
  } else {
    h = 3.0 * std::sin(0.3 * x) + 1.4 * std::sin(0.58 * x + 1.5) + 0.5 * std::sin(1.1 * x + 0.5) +
        0.2 * std::sin(2.0 * x + 0.9);
    rampEnd = 18;
  }
  // The factor grows from 0 at x = 5 to 1 at the ramp's end, so the ground has no step at either
  // place. On "easy", x = 9.5 gives 4.5 / 9, half the curve's height.
  if (x < rampEnd) return h * (x - kBalanceRunUpEnd) / (rampEnd - kBalanceRunUpEnd);
  return h;
}

GameRovnovahaLogic::GameRovnovahaLogic(const QString& variantId, double elapsedTime,
                                       int checkpointsReached, bool isComplete,
                                       bool waitingForStart)
    : _variantId(variantId),
      _level(rovnovahaLevel(variantId)),
      _elapsedTime(elapsedTime),
      _checkpointsReached(checkpointsReached),
      _isComplete(isComplete),
      _waitingForStart(waitingForStart) {
  // Runs last because it reads the level, the variant id and the checkpoint count set above.
  _initWorld();
}

GameRovnovahaLogic::~GameRovnovahaLogic() = default;

void GameRovnovahaLogic::_initWorld() {
  _world = std::make_unique<PhysicsWorld>(QPointF(0, -_level.gravity));

  // By repeated addition, as the course has always been laid out: the last point is where the
  // sum stops, not a multiple of the spacing.
  _terrainPoints.clear();
  for (double x = 0; x <= _level.length + kBeyondFinish; x += kPointSpacing)
    _terrainPoints << QPointF(x, _heightAt(x));

  PhysicsBody ground = _world->createBody({});
  const qsizetype n = _terrainPoints.size();
  // One less than a piece's points, as neighbours share one: 0 to 199, then 199 to 398. The
  // longest course, "hard", has 193 points (77 m at 0.4 m), so each present level fits in one
  // piece.
  const qsizetype step = kChainPoints - 1;
  for (qsizetype first = 0; first < n - 1; first += step) {
    const qsizetype last = std::min(first + step, n - 1);
    // The neighbouring pieces' points, or the line carried on past either end of the course.
    const QPointF before =
        first > 0 ? _terrainPoints[first - 1] : 2 * _terrainPoints[0] - _terrainPoints[1];
    const QPointF after = last < n - 1 ? _terrainPoints[last + 1]
                                       : 2 * _terrainPoints[last] - _terrainPoints[last - 1];
    ground.addGround(_terrainPoints.mid(first, last - first + 1), before, after,
                     kBalanceCourseMaterial);
  }

  _checkpoints.clear();
  for (qsizetype i = 0; i < _level.checkpointXs.size(); ++i) {
    const double x = _level.checkpointXs[i];
    _checkpoints << RovnovahaCheckpoint{x, _heightAt(x) + kCheckpointHeight,
                                        i < _checkpointsReached};
  }

  const VehicleConfig& config = balanceMotorbike();
  // Stacks the wheel radius, half the chassis and the lift on the ground, so the motorbike starts
  // clear of it and drops once the world is stepped.
  const double y = _heightAt(kStartX) + config.wheelRadius + config.chassisHeight / 2 + kStartLift;
  _vehicle = VehicleBodyFactory::create(*_world, config, QPointF(kStartX, y));
}

void GameRovnovahaLogic::update(double dt) {
  if (_waitingForStart || _isFallen || _isComplete) return;
  // Counted before the finish test, so the step that crosses the line is part of the time the
  // medal is judged by.
  _elapsedTime += dt;

  if (gasPressed)
    _vehicle.applyGas();
  else if (brakePressed)
    _vehicle.applyBrake();
  else
    _vehicle.applyNeutral();

  // Nose down is clockwise (negative). Both held add up to nothing, yet still wake the bike.
  if (leanForwardPressed || leanBackPressed) {
    // Scaled by the step, so a held lean adds up to the same impulse per second at any frame rate:
    // a step of 0.02 s gives 0.28.
    const double impulse = (leanBackPressed ? kLeanImpulse * dt : 0.0) -
                           (leanForwardPressed ? kLeanImpulse * dt : 0.0);
    _vehicle.chassis.applyAngularImpulse(impulse);
  }

  // The controls come before this step so that they act in it; the tests below read the positions
  // it leaves.
  _world->step(dt);

  if (_vehicle.isFlipped()) {
    _flipTimer += dt;
    if (_flipTimer >= kFallTime) {
      _isFallen = true;
      return;  // a fall is the end: no checkpoint and no finish in the same step
    }
  } else {
    // One step off its side or back clears the timer, so separate tumbles don't add up to a fall.
    _flipTimer = 0;
  }
  _checkCheckpoints();
  // Only the position counts: a ride finishes even with checkpoints missed. "easy" ends at x =
  // 54.5.
  if (_vehicle.position().x() >= _level.length - kFinishBeforeEnd) _isComplete = true;
}

void GameRovnovahaLogic::_checkCheckpoints() {
  const QPointF chassis = _vehicle.position();
  for (RovnovahaCheckpoint& checkpoint : _checkpoints) {
    if (checkpoint.reached) continue;
    if (std::hypot(checkpoint.x - chassis.x(), checkpoint.y - chassis.y()) < kCheckpointReach) {
      // The flag and the count change together, so a checkpoint passed twice counts once.
      checkpoint.reached = true;
      ++_checkpointsReached;
    }
  }
}

double GameRovnovahaLogic::flipProgress() const {
  // The last step can carry the timer past the limit, hence the clamp.
  return std::clamp(_flipTimer / kFallTime, 0.0, 1.0);
}

QString GameRovnovahaLogic::goldTime() const { return balanceThresholdText(_level.gold); }
QString GameRovnovahaLogic::silverTime() const { return balanceThresholdText(_level.silver); }
QString GameRovnovahaLogic::bronzeTime() const { return balanceThresholdText(_level.bronze); }

QString GameRovnovahaLogic::medal() const {
  if (!_isComplete) return {};
  if (_elapsedTime <= _level.gold) return QStringLiteral("gold");
  if (_elapsedTime <= _level.silver) return QStringLiteral("silver");
  if (_elapsedTime <= _level.bronze) return QStringLiteral("bronze");
  return QStringLiteral("finish");
}

int GameRovnovahaLogic::computeScore() const {
  if (_isComplete) {
    // With bronze at 140 s, a ride of 60 s scores (210 - 60) × 20 = 3000, and one of 210 s or more
    // scores 0.
    const double score =
        (kBalanceScoreZeroAtBronze * _level.bronze - _elapsedTime) * kBalanceScorePerSecond;
    return score > 0 ? int(score) : 0;
  }
  return std::max(0, kBalanceScorePerCheckpoint * _checkpointsReached);
}

QString GameRovnovahaLogic::toJson() const {
  using arcade_json::boolean;
  using arcade_json::quoted;
  using arcade_json::real;
  // One call to arg fills all four places in a single pass, so a "%2" inside the variant id is not
  // taken for a placeholder.
  return QStringLiteral(
             "{\"variantId\":%1,\"elapsedTime\":%2,\"checkpointsReached\":%3,\"isComplete\":%4}")
      .arg(quoted(_variantId), real(_elapsedTime), QString::number(_checkpointsReached),
           boolean(_isComplete));
}

std::unique_ptr<GameRovnovahaLogic> GameRovnovahaLogic::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  const QString variantId = arcade_json::readString(object, QStringLiteral("variantId"));
  const double elapsed = arcade_json::readReal(object, QStringLiteral("elapsedTime"), 0,
                                               std::numeric_limits<double>::max());

  // The count is truncated, as a number written with a fraction always was; it can never pass
  // the level's checkpoints, which the resume marks one by one.
  int reached = 0;
  const QJsonValue count = object.value(QStringLiteral("checkpointsReached"));
  if (!count.isUndefined() && !count.isNull()) {
    const qsizetype total = rovnovahaLevel(variantId).checkpointXs.size();
    const double number = count.toDouble();
    if (!count.isDouble() || !std::isfinite(number) || std::trunc(number) < 0 ||
        std::trunc(number) > double(total))
      arcade_json::fail(
          QStringLiteral("\"checkpointsReached\" is not a number from 0 to %1").arg(total));
    reached = int(std::trunc(number));
  }

  bool complete = false;
  const QJsonValue done = object.value(QStringLiteral("isComplete"));
  if (!done.isUndefined() && !done.isNull()) {
    if (!done.isBool()) arcade_json::fail(QStringLiteral("\"isComplete\" is not true or false"));
    complete = done.toBool();
  }
  // The last argument is the waiting flag: a resumed ride does not wait for start.
  return std::make_unique<GameRovnovahaLogic>(variantId, elapsed, reached, complete, false);
}
