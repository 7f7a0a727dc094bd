/*
 * Builds the maze levels and runs one game as a physics simulation of a ball among wall boxes. The
 * constructor fills a gravity-free world from the chosen level; while the game runs, update turns
 * the tilt into a force, steps the world and compares the ball's place with the goal. Score and
 * saved text depend only on the level and the game time, so fromJson builds a fresh game and then
 * sets its time.
 */
#include "game_logic/arcade/bludiste/bludiste_logic.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "game_logic/arcade/arcade_state_json.h"

namespace {

const PhysicsMaterial kBallMaterial{1.0, 0.2, 0.25};
const PhysicsMaterial kWallMaterial{1.0, 0.3, 0.15};
constexpr double kBallLinearDamping = 5;
constexpr double kBallAngularDamping = 8;

// Each row is a centre and two half sizes: {4, 0.2, 4, 0.2} covers x 0 to 8 and y 0 to 0.4. The
// strips leave an inside of 0.4 to 7.6 by 0.4 to 11.6.
QList<BludisteWall> outerBorder() {
  return {{4, 0.2, 4, 0.2}, {4, 11.8, 4, 0.2}, {0.2, 6, 0.2, 6}, {7.8, 6, 0.2, 6}};
}

BludisteMazeLevel makeLevel(const char* name, QPointF goal, double goalRadius, int parSeconds,
                            const QList<BludisteWall>& inner) {
  BludisteMazeLevel level;
  level.name = QString::fromUtf8(name);
  level.startPosition = QPointF(1, 11);
  level.goal = goal;
  level.goalRadius = goalRadius;
  level.parSeconds = parSeconds;
  level.walls = outerBorder() + inner;
  return level;
}

}  // namespace

const QList<BludisteMazeLevel>& bludisteLevels() {
  // The bars touch the left and the right border in turn, so the way snakes from the top left
  // down to the bottom right; in the hardest maze short bumps narrow the corridors to 0.76.
  static const QList<BludisteMazeLevel> levels = {
      makeLevel("Lehké", QPointF(7, 1.2), 0.7, 30,
                {{3, 9, 2.6, 0.22}, {5, 6.5, 2.6, 0.22}, {3, 4, 2.6, 0.22}}),
      makeLevel("Normální", QPointF(7, 1), 0.55, 60,
                {{3.25, 9.5, 2.85, 0.22},
                 {4.75, 7.8, 2.85, 0.22},
                 {3.25, 6.1, 2.85, 0.22},
                 {4.75, 4.4, 2.85, 0.22},
                 {3.25, 2.7, 2.85, 0.22}}),
      makeLevel("Těžké", QPointF(7, 1), 0.5, 120,
                {{3.5, 10, 3.1, 0.22},
                 {4.5, 8, 3.1, 0.22},
                 {3.5, 6, 3.1, 0.22},
                 {4.5, 4, 3.1, 0.22},
                 {3.5, 2, 3.1, 0.22},
                 {3.5, 8.62, 0.22, 0.4},
                 {4.5, 7.38, 0.22, 0.4},
                 {3.5, 4.62, 0.22, 0.4},
                 {4.5, 3.38, 0.22, 0.4}}),
  };
  return levels;
}

// The index is clamped first, so level() in the body reads a valid entry even where Q_ASSERT is
// compiled out.
GameBludisteLogic::GameBludisteLogic(int levelIndex)
    : _levelIndex(std::clamp(levelIndex, 0, int(bludisteLevels().size()) - 1)),
      _world(std::make_unique<PhysicsWorld>(QPointF(0, 0))) {
  Q_ASSERT(levelIndex == _levelIndex);
  const BludisteMazeLevel& maze = level();
  PhysicsBodyDef ballDef;
  ballDef.type = PhysicsBodyType::dynamicBody;
  ballDef.position = maze.startPosition;
  ballDef.linearDamping = kBallLinearDamping;
  ballDef.angularDamping = kBallAngularDamping;
  _ball = _world->createBody(ballDef);
  _ball.addCircle(kBallRadius, kBallMaterial);
  for (const BludisteWall& wall : maze.walls) {
    PhysicsBodyDef wallDef;
    wallDef.position = QPointF(wall.x, wall.y);
    _world->createBody(wallDef).addBox(wall.halfWidth, wall.halfHeight, kWallMaterial);
  }
}

GameBludisteLogic::~GameBludisteLogic() = default;

const BludisteMazeLevel& GameBludisteLogic::level() const { return bludisteLevels()[_levelIndex]; }

void GameBludisteLogic::update(double dt) {
  if (_waitingForStart || _won) return;
  _elapsedSeconds += dt;
  // The y part is negated because a positive tiltY means down while world y grows upwards.
  if (tiltX != 0 || tiltY != 0) _ball.applyForceToCenter(QPointF(kForce * tiltX, -kForce * tiltY));
  _world->step(dt);
  const QPointF ball = _ball.position();
  const QPointF goal = level().goal;
  // The ball's edge touches the goal circle.
  if (std::hypot(ball.x() - goal.x(), ball.y() - goal.y()) < level().goalRadius + kBallRadius)
    _won = true;
}

qint64 GameBludisteLogic::elapsedMs() const { return std::llround(_elapsedSeconds * 1000); }

// With a par of 30, 12.3 s counts as 13 and gives 1000 + 170 = 1170; 121 s gives 90, raised to
// 100.
qint64 GameBludisteLogic::scoreFor(int parSeconds, double elapsedSeconds) {
  // In doubles: a game time read from a saved text may be far beyond any integer.
  const double score = 1000 + 10 * (double(parSeconds) - std::ceil(elapsedSeconds));
  // Comparing before the cast keeps a hugely negative score out of the qint64 conversion, where it
  // would not fit.
  return score < 100 ? 100 : qint64(score);
}

QString GameBludisteLogic::toJson() const {
  return QStringLiteral("{\"levelIndex\":%1,\"elapsedSeconds\":%2}")
      .arg(_levelIndex)
      .arg(arcade_json::real(_elapsedSeconds));
}

std::unique_ptr<GameBludisteLogic> GameBludisteLogic::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  const QJsonValue level = arcade_json::required(object, QStringLiteral("levelIndex"));
  // A number read as an integer (its fraction dropped) that must name one of the levels.
  const double index = level.isDouble() ? std::trunc(level.toDouble()) : -1;
  // The -1 of a value that is no number is refused here too. The test must precede int(index),
  // which then fits and meets the constructor's assert.
  if (!(index >= 0 && index < double(bludisteLevels().size())))
    arcade_json::fail(QStringLiteral("\"levelIndex\" is not a level from 0 to %1")
                          .arg(bludisteLevels().size() - 1));
  const double elapsed = arcade_json::readReal(object, QStringLiteral("elapsedSeconds"), 0,
                                               std::numeric_limits<double>::max());
  auto game = std::make_unique<GameBludisteLogic>(int(index));
  game->_elapsedSeconds = elapsed;
  game->_waitingForStart = false;
  return game;
}
