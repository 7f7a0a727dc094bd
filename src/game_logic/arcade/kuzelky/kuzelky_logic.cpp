/*
 * Plays the bowling game as a cycle of phases over a physics world whose bodies the game holds by
 * handle. A press starts the marker and a second one turns slider and marker into the ball's
 * velocity. update then steps the world until the ball is done and the pins have had time to
 * settle, _finishRoll counts the fallen pins, and advanceFromResult picks the next roll, frame or
 * the end. The roll list is the sole input of the score. Restoring builds a new game and keeps
 * just the rolls of the frames before the saved one.
 */
#include "game_logic/arcade/kuzelky/kuzelky_logic.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/kuzelky/kuzelky_score.h"

namespace {

const PhysicsMaterial kKuzelkyBallMaterial{2.0, 0.3, 0.25};
const PhysicsMaterial kKuzelkyWallMaterial{0.0, 0.3, 0.2};
const PhysicsMaterial kPinMaterial{0.25, 0.4, 0.6};

// Sizes are halves, as addBox takes them: the left wall, centred at x 0.1 with half width 0.1,
// covers 0 to 0.2, which leaves 0.2 to 2.2 for the ball.
struct Wall {
  QPointF centre;
  double halfWidth;
  double halfHeight;
};
// Left, right, near end, far end.
constexpr std::array<Wall, 4> kWalls{{{{0.1, 3.25}, 0.1, 3.25},
                                      {{2.3, 3.25}, 0.1, 3.25},
                                      {{1.2, 0.1}, 1.2, 0.1},
                                      {{1.2, 6.4}, 1.2, 0.1}}};

// A pin's centre is held in single precision: a pin set exactly 0.38 from its spot reads back a
// few millionths off either way, and still stands.
constexpr double kPositionSlack = 1e-5;

double length(QPointF v) { return std::hypot(v.x(), v.y()); }

}  // namespace

const QList<KuzelkyVariant>& kuzelkyVariants() {
  static const QList<KuzelkyVariant> variants = {{"easy", "Lehce", 0.33, 4.5},
                                                 {"normal", "Normálně", 0.25, 6.3},
                                                 {"hard", "Těžce", 0.18, 9.0}};
  return variants;
}

// The pointer leads into the static list, so it stays valid for the whole run; an unknown id gives
// null.
const KuzelkyVariant* findKuzelkyVariant(const QString& id) {
  for (const KuzelkyVariant& variant : kuzelkyVariants())
    if (id == QLatin1String(variant.id)) return &variant;
  return nullptr;
}

const std::array<QPointF, GameKuzelkyLogic::kPinCount>& GameKuzelkyLogic::pinPositions() {
  // Rows 0.277 apart, pins 0.32 apart within a row; the engine's single precision, so that a pin
  // made at its spot reads back exactly there.
  static const std::array<QPointF, kPinCount> spots = [] {
    const std::array<QPointF, kPinCount> exact{{{1.2, 4.6},
                                                {1.04, 4.877},
                                                {1.36, 4.877},
                                                {0.88, 5.154},
                                                {1.2, 5.154},
                                                {1.52, 5.154},
                                                {0.72, 5.431},
                                                {1.04, 5.431},
                                                {1.36, 5.431},
                                                {1.68, 5.431}}};
    std::array<QPointF, kPinCount> single{};
    for (int i = 0; i < kPinCount; ++i)
      single[i] = QPointF(double(float(exact[i].x())), double(float(exact[i].y())));
    return single;
  }();
  return spots;
}

// The world has to exist before any body is made in it. The radius is not checked here; fromJson
// checks a saved one before it calls this.
GameKuzelkyLogic::GameKuzelkyLogic(double ballRadius, double timingSweepSpeed)
    : _ballRadius(ballRadius), _timingSweepSpeed(timingSweepSpeed) {
  _world = std::make_unique<PhysicsWorld>(QPointF(0, 0));
  PhysicsBodyDef ball;
  ball.type = PhysicsBodyType::dynamicBody;
  ball.position = kBallStart;
  ball.linearDamping = 0.4;
  ball.angularDamping = 2;
  _ball = _world->createBody(ball);
  _ball.addCircle(_ballRadius, kKuzelkyBallMaterial);
  for (const Wall& wall : kWalls) {
    PhysicsBodyDef def;
    def.position = wall.centre;
    PhysicsBody body = _world->createBody(def);
    body.addBox(wall.halfWidth, wall.halfHeight, kKuzelkyWallMaterial);
  }
  for (int slot = 0; slot < kPinCount; ++slot) _createPin(slot);
}

GameKuzelkyLogic::~GameKuzelkyLogic() = default;

// Overwrites the slot's handle, so a body still standing there must be destroyed first, as
// _rackPins does; otherwise it would stay in the world with no slot to count or remove it.
void GameKuzelkyLogic::_createPin(int slot) {
  PhysicsBodyDef def;
  def.type = PhysicsBodyType::dynamicBody;
  def.position = pinPositions()[slot];
  def.linearDamping = 4;
  def.angularDamping = 4;
  _pins[slot] = _world->createBody(def);
  _pins[slot].addCircle(kPinRadius, kPinMaterial);
}

// Replaces standing pins as well as fallen ones, because a nudged pin would otherwise carry its
// offset from the rack spot into the next frame.
void GameKuzelkyLogic::_rackPins() {
  for (int slot = 0; slot < kPinCount; ++slot) {
    _world->destroyBody(_pins[slot]);
    _pins[slot] = {};
    _createPin(slot);
  }
}

// The velocities are cleared again although update did so when the ball stopped: the world runs on
// while settling, and a sliding pin can push the ball. launch sets no spin, so any left here would
// go into the next roll.
void GameKuzelkyLogic::_resetBall() {
  _ball.setTransform(kBallStart, 0);
  _ball.setLinearVelocity({0, 0});
  _ball.setAngularVelocity(0);
}

void GameKuzelkyLogic::update(double dt) {
  if (_gameOver) return;
  switch (_phase) {
    case KuzelkyPhase::aiming:
    case KuzelkyPhase::showResult:
      return;
    case KuzelkyPhase::timing:
      _timingTime += dt;
      // The marker swings between −1 and 1 from the centre: at 4.5 radians per second it first
      // reaches 1 after about 0.35 s and is back at the centre, moving the same way, after about
      // 1.4 s.
      _timingValue = std::sin(_timingTime * _timingSweepSpeed);
      return;
    case KuzelkyPhase::rolling:
    case KuzelkyPhase::settling:
      break;
  }
  _world->step(dt);
  if (_phase == KuzelkyPhase::rolling) {
    // The ball is done when it is slower than 0.25 or its centre reaches y 6.2, just short of the
    // far wall's face at 6.3.
    if (length(_ball.linearVelocity()) < kStopSpeed || _ball.position().y() >= kFarLine) {
      _ball.setLinearVelocity({0, 0});
      _ball.setAngularVelocity(0);
      _phase = KuzelkyPhase::settling;
      _settleTime = 0;
    }
  }
  // Not an else: the step that stops the ball also counts towards the settling time. The pins get
  // 2.2 s to slide to rest before they are measured.
  if (_phase == KuzelkyPhase::settling) {
    _settleTime += dt;
    if (_settleTime >= kSettleSeconds) _finishRoll();
  }
}

void GameKuzelkyLogic::startTiming() {
  if (_gameOver || _phase != KuzelkyPhase::aiming) return;
  _timingTime = 0;
  _timingValue = 0;
  _phase = KuzelkyPhase::timing;
}

void GameKuzelkyLogic::launch() {
  if (_gameOver || _phase != KuzelkyPhase::timing) return;
  // The clamp keeps the marker from bending a roll beyond the slider's own range: aim 0.8 with the
  // marker at 1 gives 1.35, cut to 1, so 0.42 radians; aim 0.2 with the marker at 0.5 gives 0.475,
  // about 0.2 radians.
  const double theta = std::clamp(aim + kTimingBend * _timingValue, -1.0, 1.0) * kAimAngle;
  // The angle is measured from the y axis, down the lane, so the sine goes to x. The speed is 7
  // whatever the angle.
  _ball.setLinearVelocity(QPointF(kRollSpeed * std::sin(theta), kRollSpeed * std::cos(theta)));
  _phase = KuzelkyPhase::rolling;
}

// Pins taken away earlier have null slots and are skipped, so a roll counts only its own. A pin
// pushed 0.2 by the first roll and 0.2 further the same way by the second is 0.4 off its spot and
// falls to the second.
void GameKuzelkyLogic::_finishRoll() {
  int down = 0;
  for (int slot = 0; slot < kPinCount; ++slot) {
    if (_pins[slot].isNull()) continue;
    // From the rack spot, not from where the pin stood before this roll: nudges add up.
    if (length(_pins[slot].position() - pinPositions()[slot]) > kDownDistance + kPositionSlack) {
      _world->destroyBody(_pins[slot]);
      _pins[slot] = {};
      ++down;
    }
  }
  _rolls << down;
  _lastRollPins = down;
  _phase = KuzelkyPhase::showResult;
}

void GameKuzelkyLogic::advanceFromResult() {
  if (_gameOver || _phase != KuzelkyPhase::showResult) return;
  // Ten pins on a second roll, after a 0, are a spare and not a strike, hence the test of the roll
  // number.
  const bool strike = _rollInFrame == 1 && _lastRollPins == kPinCount;
  if (_frame < kFrames) {
    if (strike || _rollInFrame == 2) {
      ++_frame;
      _rollInFrame = 1;
      _rackPins();
    } else {
      _rollInFrame = 2;
    }
  } else if (_rollInFrame == 1) {
    if (strike) _rackPins();
    _rollInFrame = 2;
  } else if (_rollInFrame == 2) {
    // The tenth frame's first roll is the last but one, since _finishRoll has just appended the
    // second. The index holds after a restore too, because a restored frame starts again at its
    // first roll.
    const int first = _rolls[_rolls.size() - 2];
    const int second = _lastRollPins;
    // 10 then 0 also adds up to ten but is no spare: the pins racked after the strike are still up
    // and stay for the third roll. 7 then 3 is one and gets a new rack; 4 then 3 ends the game.
    const bool spare = first != kPinCount && first + second == kPinCount;
    if (first != kPinCount && !spare) {
      _gameOver = true;
      return;
    }
    if (spare || second == kPinCount) _rackPins();
    _rollInFrame = 3;
  } else {
    _gameOver = true;
    return;
  }
  _resetBall();
  _phase = KuzelkyPhase::aiming;
}

int GameKuzelkyLogic::computeScore() const { return kuzelky_score::total(_rolls); }

QPointF GameKuzelkyLogic::aimDirection() const {
  return QPointF(std::sin(aim * kAimAngle), std::cos(aim * kAimAngle));
}

// Pins knocked aside still count as standing until _finishRoll takes them away.
int GameKuzelkyLogic::standingPinCount() const {
  return int(std::count_if(_pins.begin(), _pins.end(),
                           [](const PhysicsBody& pin) { return !pin.isNull(); }));
}

QString GameKuzelkyLogic::toJson() const {
  using arcade_json::real;
  return QStringLiteral(
             "{\"ballRadius\":%1,\"timingSweepSpeed\":%2,\"frame\":%3,\"rollInFrame\":%4,"
             "\"rolls\":%5}")
      .arg(real(_ballRadius), real(_timingSweepSpeed), QString::number(_frame),
           QString::number(_rollInFrame), arcade_json::list(_rolls));
}

std::unique_ptr<GameKuzelkyLogic> GameKuzelkyLogic::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  const double radius = arcade_json::readReal(object, QStringLiteral("ballRadius"), 0, 1);
  if (radius <= 0 || radius >= 1)
    arcade_json::fail(QStringLiteral("\"ballRadius\" is not a number above 0 and below 1"));
  // A missing or null speed falls back to 2π radians per second, one full sweep a second.
  double speed = kDefaultSweepSpeed;
  const QJsonValue savedSpeed = object.value(QStringLiteral("timingSweepSpeed"));
  if (!savedSpeed.isUndefined() && !savedSpeed.isNull())
    speed = arcade_json::readReal(object, QStringLiteral("timingSweepSpeed"),
                                  std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::max());
  const int frame = int(arcade_json::readInt(object, QStringLiteral("frame"), 1, kFrames));
  const QList<int> rolls = arcade_json::readIntList(object, QStringLiteral("rolls"), 0, kPinCount);
  // Frames 1 … 9 take one roll for a strike, else two that together knock at most ten pins.
  qsizetype i = 0;
  // Checks all the saved rolls, also those dropped below. A last frame with one roll passes, as it
  // has no second roll to add.
  for (int f = 1; f < kFrames && i < rolls.size(); ++f) {
    if (rolls[i] == kPinCount) {
      ++i;
      continue;
    }
    if (i + 1 < rolls.size() && rolls[i] + rolls[i + 1] > kPinCount)
      arcade_json::fail(QStringLiteral("frame %1 knocks more than ten pins").arg(f));
    i += 2;
  }
  // The frame is played again from its first roll: the pins of a roll half played are not known.
  // The frames before it must all be there, and whole.
  qsizetype kept = 0;
  for (int f = 1; f < frame; ++f) {
    if (kept < rolls.size())
      kept += rolls[kept] == kPinCount ? 1 : 2;
    else
      kept = rolls.size() + 1;
    if (kept > rolls.size())
      arcade_json::fail(QStringLiteral("the rolls do not reach frame %1").arg(frame));
  }
  auto logic = std::make_unique<GameKuzelkyLogic>(radius, speed);
  logic->_frame = frame;
  // The saved rollInFrame is not read: the new game already stands at roll 1, aiming, with a full
  // rack.
  logic->_rolls = rolls.mid(0, kept);
  return logic;
}
