/*
 * Plays one level of a slingshot game on a physics world: a pull becomes a launch, the flight is
 * watched until it ends, and the blocks are judged after a settling wait. The phase decides what a
 * call may do: startDrag, updateDrag and launch lead into a flight, update carries it through
 * settling to _finishShot, and advanceFromResult opens the next shot. Block data lies in parallel
 * lists indexed by build order, and a null body marks a block taken out. The world is stepped only
 * during flight and settling.
 */
#include "game_logic/arcade/prak/prak_logic.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "game_logic/arcade/arcade_state_json.h"

namespace {

// The four block sizes: half-height, half-width.
constexpr double kPrakSlabHh = 0.22, kPrakSlabHw = 0.4;
constexpr double kPrakSquareHh = 0.24, kPrakSquareHw = 0.24;
constexpr double kPrakPostHh = 0.24, kPrakPostHw = 0.12;
constexpr double kPrakBeamHh = 0.1, kPrakBeamHw = 0.6;

// The speed test waits 0.6 s so that the top of an arc is not taken for rest: a ball shot straight
// up at 12 m/s under gravity 22 stops rising after about 12 / 22 = 0.55 s and is falling faster
// than 0.6 m/s again when the test begins.
constexpr double kPrakFlightSlowSpeed = 0.6;
constexpr double kPrakFlightSlowAfter = 0.6;
constexpr double kPrakFlightMaxSeconds = 10;
constexpr double kPrakFlightRightEdge = 9.7;
constexpr double kPrakFlightBottomEdge = -0.6;
constexpr double kPrakPreviewFirst = 0.05;
constexpr double kPrakPreviewStep = 0.1;
constexpr double kPrakPreviewUntil = 4;
constexpr double kPrakPreviewLowest = -0.1;
constexpr double kPrakPreviewRightmost = 11;
constexpr double kPrakCameraBallShare = 0.35;
constexpr double kPrakCameraWorldRight = 10;

const PhysicsMaterial kPrakGroundMaterial{1, 0.7, 0.1};
const PhysicsMaterial kPrakWallMaterial{1, 0.5, 0.2};
const PhysicsMaterial kPrakBallMaterial{5, 0.5, 0.4};
const PhysicsMaterial kPrakBlockMaterial{0.9, 0.65, 0.1};

void addPrakBlocksAt(QList<PrakBlock>& blocks, double hh, double hw,
                     std::initializer_list<QPointF> at) {
  // PrakBlock takes the half-height first, while addBox takes the half-width first; with the two
  // swapped, a beam 1.2 m wide and 0.2 m high would stand on end.
  for (const QPointF& p : at) blocks << PrakBlock{hh, hw, p.x(), p.y()};
}

// Row by row from the lowest up, each row from left to right.
void addPrakGrid(QList<PrakBlock>& blocks, double hh, double hw, std::initializer_list<double> xs,
                 std::initializer_list<double> ys) {
  for (double y : ys)
    for (double x : xs) blocks << PrakBlock{hh, hw, x, y};
}

void prakSlabs(QList<PrakBlock>& b, std::initializer_list<QPointF> at) {
  addPrakBlocksAt(b, kPrakSlabHh, kPrakSlabHw, at);
}
void prakSquares(QList<PrakBlock>& b, std::initializer_list<QPointF> at) {
  addPrakBlocksAt(b, kPrakSquareHh, kPrakSquareHw, at);
}
void prakSquareGrid(QList<PrakBlock>& b, std::initializer_list<double> xs,
                    std::initializer_list<double> ys) {
  addPrakGrid(b, kPrakSquareHh, kPrakSquareHw, xs, ys);
}
void prakPosts(QList<PrakBlock>& b, std::initializer_list<QPointF> at) {
  addPrakBlocksAt(b, kPrakPostHh, kPrakPostHw, at);
}
void prakBeams(QList<PrakBlock>& b, std::initializer_list<QPointF> at) {
  addPrakBlocksAt(b, kPrakBeamHh, kPrakBeamHw, at);
}

// Twenty blocks. Layers start slightly apart: squares 0.48 m high have centres 0.5 m apart,
// leaving 0.02 m that they drop when the first shot sets the world moving.
QList<PrakBlock> prakLevel0() {
  QList<PrakBlock> b;
  prakSlabs(b, {{3.4, 0.22}, {4.2, 0.22}});
  prakSquareGrid(b, {3.25, 3.75, 4.25}, {0.75, 1.25, 1.75});
  prakPosts(b, {{3.25, 2.25}, {4.25, 2.25}});
  prakSquareGrid(b, {5.75, 6.25}, {0.25, 0.75, 1.25});
  prakBeams(b, {{6.0, 1.6}});
  return b;
}

QList<PrakBlock> prakLevel1() {
  QList<PrakBlock> b;
  prakSlabs(b, {{2.8, 0.22}, {3.6, 0.22}});
  prakSquareGrid(b, {2.75, 3.25, 3.75}, {0.75, 1.25, 1.75});
  prakPosts(b, {{2.75, 2.25}, {3.75, 2.25}});
  prakSlabs(b, {{4.8, 0.22}, {5.6, 0.22}});
  prakSquareGrid(b, {4.75, 5.25, 5.75}, {0.75, 1.25, 1.75});
  prakPosts(b, {{4.75, 2.25}, {5.75, 2.25}});
  prakSlabs(b, {{7.25, 0.22}, {7.75, 0.22}});
  prakSquareGrid(b, {7.0, 7.5}, {0.75, 1.25});
  prakBeams(b, {{7.25, 1.6}});
  prakPosts(b, {{7.0, 2.0}, {7.5, 2.0}});
  return b;
}

QList<PrakBlock> prakLevel2() {
  QList<PrakBlock> b;
  prakSlabs(b, {{2.4, 0.22}, {3.2, 0.22}, {4.0, 0.22}});
  prakSquareGrid(b, {2.25, 2.75, 3.25, 3.75}, {0.75, 1.25, 1.75, 2.25});
  prakPosts(b, {{2.25, 2.75}, {3.75, 2.75}});
  prakSlabs(b, {{4.55, 0.22}, {5.35, 0.22}});
  prakSquares(b, {{4.5, 0.75}, {5.25, 0.75}});
  prakBeams(b, {{4.88, 1.1}});
  prakSlabs(b, {{5.8, 0.22}, {6.6, 0.22}});
  prakSquareGrid(b, {5.75, 6.25, 6.75}, {0.75, 1.25, 1.75, 2.25});
  prakBeams(b, {{6.0, 2.7}, {6.5, 2.7}});
  prakPosts(b, {{5.75, 3.05}, {6.75, 3.05}});
  prakSlabs(b, {{7.85, 0.22}, {8.35, 0.22}});
  prakSquareGrid(b, {7.75, 8.25}, {0.75, 1.25});
  prakBeams(b, {{8.0, 1.6}});
  prakPosts(b, {{7.75, 2.0}, {8.25, 2.0}});
  return b;
}

double prakLength(double x, double y) { return std::sqrt(x * x + y * y); }

}  // namespace

// The constructor has already refused a level outside 0 to 2 through maxBallsFor, so the fall to
// level 2 concerns only direct callers of this static method.
QList<PrakBlock> GamePrakLogic::buildBlocks(int levelIndex) {
  if (levelIndex == 0) return prakLevel0();
  if (levelIndex == 1) return prakLevel1();
  return prakLevel2();
}

int GamePrakLogic::maxBallsFor(int levelIndex) {
  static constexpr int kBalls[kLevelCount] = {4, 4, 5};
  if (levelIndex < 0 || levelIndex >= kLevelCount)
    throw std::out_of_range("the slingshot has levels 0 to 2");
  return kBalls[levelIndex];
}

// Clearing the 20 blocks of level 0 with one of its 4 balls gives 10 * 20 + 25 * 3 = 275. The max
// keeps a call with more balls used than allowed from subtracting points.
int GamePrakLogic::scoreFor(int totalKnocked, int maxBalls, int ballsUsed) {
  return 10 * totalKnocked + 25 * std::max(0, maxBalls - ballsUsed);
}

GamePrakLogic::GamePrakLogic(int levelIndex)
    : _levelIndex(levelIndex), _maxBalls(maxBallsFor(levelIndex)) {
  _initWorld();
}

GamePrakLogic::~GamePrakLogic() = default;

void GamePrakLogic::_initWorld() {
  _world = std::make_unique<PhysicsWorld>(QPointF(0, -kGravity));
  PhysicsBody ground = _world->createBody({PhysicsBodyType::staticBody, QPointF(5, -0.1)});
  ground.addBox(6, 0.2, kPrakGroundMaterial);
  PhysicsBody wall = _world->createBody({PhysicsBodyType::staticBody, QPointF(-0.1, 4.25)});
  wall.addBox(0.15, 4.25, kPrakWallMaterial);
  _ball =
      _world->createBody({PhysicsBodyType::dynamicBody, QPointF(kAnchorX, kAnchorY), 0, 0.08, 0.3});
  _ball.addCircle(kBallRadius, kPrakBallMaterial);
  // Each block adds one entry to all four lists, so index i means the same block in each of them;
  // no entry is removed later.
  for (const PrakBlock& block : buildBlocks(_levelIndex)) {
    const QPointF at(block.x, block.y);
    _spawnPositions << at;
    _halfWidths << block.halfWidth;
    _halfHeights << block.halfHeight;
    _blocks << _spawnBlock(at, block.halfWidth, block.halfHeight);
  }
}

PhysicsBody GamePrakLogic::_spawnBlock(QPointF position, double halfWidth, double halfHeight) {
  PhysicsBody body = _world->createBody({PhysicsBodyType::dynamicBody, position, 0, 0.5, 0.5});
  body.addBox(halfWidth, halfHeight, kPrakBlockMaterial);
  return body;
}

// Only from idle: after a shot advanceFromResult must come first, and a finished game stays in
// settling, so it takes no further drag.
void GamePrakLogic::startDrag() {
  if (_phase == PrakPhase::idle) _phase = PrakPhase::dragging;
}

void GamePrakLogic::updateDrag(double dx, double dy) {
  const double pull = prakLength(dx, dy);
  // Scaling both parts keeps the direction: a pull of (2.1, 2.8) is 3.5 long, is multiplied by 0.4
  // and becomes (0.84, 1.12), 1.4 long.
  if (pull > kMaxPull) {
    dx *= kMaxPull / pull;
    dy *= kMaxPull / pull;
  }
  _dragX = dx;
  _dragY = dy;
}

void GamePrakLogic::cancelDrag() {
  if (_phase != PrakPhase::dragging) return;
  _dragX = _dragY = 0;
  _phase = PrakPhase::idle;
}

// `pull` is the length of the drag and must not be zero; both callers turn away short pulls first.
// A drag of (-0.84, -1.12) is 1.4 long and gives (7.2, 9.6), which is 12 m/s up and to the right.
QPointF GamePrakLogic::_launchVelocity(double pull) const {
  // Against the pull, the speed growing with it.
  const double speed = pull / kMaxPull * kLaunchSpeed;
  return QPointF(-_dragX / pull * speed, -_dragY / pull * speed);
}

void GamePrakLogic::launch() {
  if (_phase != PrakPhase::dragging) return;
  const double pull = prakLength(_dragX, _dragY);
  if (pull < kMinLaunchPull) {
    cancelDrag();
    return;
  }
  // The flight starts at the rest point, not where the ball was pulled to, and previewTrajectory
  // starts its curve there too. The velocity has to be taken before the drag is cleared below.
  _ball.setTransform(QPointF(kAnchorX, kAnchorY), 0);
  _ball.setLinearVelocity(_launchVelocity(pull));
  _ball.setAngularVelocity(0);
  _dragX = _dragY = 0;
  ++_ballsUsed;
  _flightTime = 0;
  _phase = PrakPhase::launched;
}

void GamePrakLogic::advanceFromResult() {
  if (_phase == PrakPhase::showResult) _phase = PrakPhase::idle;
}

void GamePrakLogic::update(double dt) {
  if (isFinished()) return;
  if (_phase == PrakPhase::idle || _phase == PrakPhase::showResult) return;
  if (_phase == PrakPhase::dragging) {
    // The ball follows the pull; nothing else moves while the player aims.
    _ball.setTransform(QPointF(kAnchorX + _dragX, kAnchorY + _dragY), 0);
    _ball.setLinearVelocity(QPointF(0, 0));
    _ball.setAngularVelocity(0);
    return;
  }
  _world->step(dt);
  if (_phase == PrakPhase::launched) {
    _flightTime += dt;
    const QPointF v = _ball.linearVelocity();
    const QPointF at = _ball.position();
    const bool slow =
        prakLength(v.x(), v.y()) < kPrakFlightSlowSpeed && _flightTime > kPrakFlightSlowAfter;
    const bool gone = at.x() > kPrakFlightRightEdge || at.y() < kPrakFlightBottomEdge;
    if (slow || gone || _flightTime > kPrakFlightMaxSeconds) {
      // No return here: the step that ends the flight goes on into the settling branch, and its dt
      // already counts towards the 2 s.
      _phase = PrakPhase::settling;
      _settleTime = 0;
      _flightTime = 0;
    }
  }
  if (_phase == PrakPhase::settling) {
    _settleTime += dt;
    if (_settleTime >= kSettleSeconds) _finishShot();
  }
}

double GamePrakLogic::_movedFromSpawn(int index) const {
  const QPointF d = _blocks[index].position() - _spawnPositions[index];
  return prakLength(d.x(), d.y());
}

void GamePrakLogic::_finishShot() {
  int knocked = 0;
  for (int i = 0; i < _blocks.size(); ++i) {
    if (_blocks[i].isNull()) continue;
    // From the spawn, not from the previous shot: small shifts of several shots add up.
    const bool down =
        _movedFromSpawn(i) > kKnockDistance || std::abs(_blocks[i].angle()) > kKnockAngle;
    if (!down) continue;
    _world->destroyBody(_blocks[i]);
    // The null handle keeps the slot, so later indices still match the spawn and size lists, while
    // standingBlocks stops counting the block and later shots cannot score it again.
    _blocks[i] = PhysicsBody();
    ++knocked;
  }
  _totalKnocked += knocked;
  _lastShotKnocked = knocked;
  // Clearing wins over running out: the last block with the last ball is a win.
  if (standingBlocks() == 0)
    _isCleared = true;
  else if (_ballsUsed < _maxBalls)
    _phase = PrakPhase::showResult;
  else
    _isGameOver = true;
  // Done for a finished game too, whose phase stays settling; isFinished is what stops update from
  // then on.
  _resetBall();
}

void GamePrakLogic::_resetBall() {
  _ball.setTransform(QPointF(kAnchorX, kAnchorY), 0);
  _ball.setLinearVelocity(QPointF(0, 0));
  _ball.setAngularVelocity(0);
}

QList<QPointF> GamePrakLogic::previewTrajectory() const {
  const double pull = prakLength(_dragX, _dragY);
  if (pull < kMinPreviewPull) return {};
  const QPointF v = _launchVelocity(pull);
  QList<QPointF> points;
  // Counted in steps, not summed, so the times are 0.05, 0.15, … exactly as far as doubles go.
  for (int i = 0;; ++i) {
    const double t = kPrakPreviewFirst + i * kPrakPreviewStep;
    if (t >= kPrakPreviewUntil) break;
    const double x = kAnchorX + v.x() * t;
    const double y = kAnchorY + v.y() * t - kGravity / 2 * t * t;
    // With v = (7.2, 9.6) the first point, at t = 0.05, is x = 1.5 + 0.36 = 1.86 and y = 1.9 +
    // 0.48 - 0.0275 = 2.3525. The test comes before the append, so no point lies outside the
    // limits.
    if (y < kPrakPreviewLowest || x > kPrakPreviewRightmost) break;
    points << QPointF(x, y);
  }
  return points;
}

double GamePrakLogic::cameraTargetX(double viewWidth) const {
  if (_phase != PrakPhase::launched && _phase != PrakPhase::settling) return 0;
  // A view 6 m wide with the ball at x = 5 starts at 5 - 2.1 = 2.9; with the ball at 9 it stops at
  // 10 - 6 = 4. The inner max is for a view wider than 10 m, where the upper bound would fall
  // below 0 and std::clamp would be undefined.
  return std::clamp(_ball.position().x() - kPrakCameraBallShare * viewWidth, 0.0,
                    std::max(0.0, kPrakCameraWorldRight - viewWidth));
}

QList<PrakBlockState> GamePrakLogic::blockStates() const {
  QList<PrakBlockState> states;
  states.reserve(_blocks.size());
  for (int i = 0; i < _blocks.size(); ++i) {
    PrakBlockState state;
    state.halfWidth = _halfWidths[i];
    state.halfHeight = _halfHeights[i];
    if (_blocks[i].isNull()) {
      state.position = _spawnPositions[i];
      state.standing = false;
    } else {
      state.position = _blocks[i].position();
      state.angle = _blocks[i].angle();
      // Half of both limits, 0.35 m and 0.35 rad, gives 0.3 + 0.2 = 0.5. _finishShot tests the
      // limits one by one, so a block shifted 0.75 m without turning is judged down at a damage of
      // 0.64.
      state.damage = std::clamp(
          0.6 * _movedFromSpawn(i) / kKnockDistance + 0.4 * std::abs(state.angle) / kKnockAngle,
          0.0, 1.0);
    }
    states << state;
  }
  return states;
}

int GamePrakLogic::standingBlocks() const {
  return int(std::count_if(_blocks.cbegin(), _blocks.cend(),
                           [](const PhysicsBody& body) { return !body.isNull(); }));
}

QString GamePrakLogic::toJson() const {
  return QStringLiteral("{\"levelIndex\":%1,\"ballsUsed\":%2,\"totalKnocked\":%3}")
      .arg(_levelIndex)
      .arg(_ballsUsed)
      .arg(_totalKnocked);
}

std::unique_ptr<GamePrakLogic> GamePrakLogic::fromJson(const QString& text) {
  constexpr double kLowest = std::numeric_limits<double>::lowest();
  constexpr double kHighest = std::numeric_limits<double>::max();
  const QJsonObject object = arcade_json::parseObject(text);
  // Read as a number and cut to a whole one, as the level has always been read.
  const double stored =
      std::trunc(arcade_json::readReal(object, QStringLiteral("levelIndex"), kLowest, kHighest));
  // Compared as a double, because casting a huge value to int would be undefined. A stored 2.9 is
  // cut to level 2, and -0.5 becomes -0, which is not below 0 and so reads as level 0.
  if (stored < 0 || stored >= kLevelCount)
    arcade_json::fail(QStringLiteral("\"levelIndex\" is not a level from 0 to 2"));
  return std::make_unique<GamePrakLogic>(int(stored));
}
