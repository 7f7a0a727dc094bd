#pragma once
// The ball maze, seen from above: the player pushes a ball from the start mark at the top left
// through a snaking maze to the round goal at the bottom right, by tilting the device or with an
// on-screen stick. There is no way to lose; the sooner the goal is reached, the higher the score,
// against the level's par time.
//
// Maze units: x to the right, y up, the origin at the maze's bottom-left corner; every maze is
// 8 wide and 12 high. The world has no gravity: only the player's force, applied anew at every
// step from the tilt held then, moves the ball, and its damping brings it to rest.
//
// A saved game holds only the level and the game time; a resume puts the ball at rest on the
// start mark and runs at once, without the start prompt.

#include <QList>
#include <QPointF>
#include <QString>
#include <memory>

#include "game_logic/physics/physics_world.h"

struct BludisteWall {
  double x = 0;  // centre
  double y = 0;
  double halfWidth = 0;
  double halfHeight = 0;
};

struct BludisteMazeLevel {
  QString name;  // also the variant's label
  int width = 8;
  int height = 12;
  QPointF startPosition;
  QPointF goal;
  double goalRadius = 0;
  int parSeconds = 0;
  QList<BludisteWall> walls;  // the four border walls first, then the inner ones
};

// "Lehké", "Normální", "Těžké" (indexes 0, 1, 2).
const QList<BludisteMazeLevel>& bludisteLevels();

class GameBludisteLogic {
 public:
  static constexpr double kBallRadius = 0.3;
  static constexpr double kForce = 22;

  // A new game of the level at `levelIndex` (0 … 2), waiting for its start.
  explicit GameBludisteLogic(int levelIndex);
  ~GameBludisteLogic();
  GameBludisteLogic(const GameBludisteLogic&) = delete;
  GameBludisteLogic& operator=(const GameBludisteLogic&) = delete;

  void start() { _waitingForStart = false; }
  // One step of `dt` seconds (the screen limits it to 0 … 0.05); nothing while waiting for the
  // start or once won. The goal is tested after the step, so the winning step's time counts.
  void update(double dt);

  // The input, each in −1 … 1, written by the screen: tiltX > 0 pushes right, tiltY > 0 pushes
  // down the screen (towards −y). It stays as set until written again.
  double tiltX = 0;
  double tiltY = 0;

  int levelIndex() const { return _levelIndex; }
  const BludisteMazeLevel& level() const;
  bool won() const { return _won; }
  bool waitingForStart() const { return _waitingForStart; }
  double elapsedSeconds() const { return _elapsedSeconds; }
  qint64 elapsedMs() const;
  QPointF ballPosition() const { return _ball.position(); }
  double ballAngle() const { return _ball.angle(); }
  PhysicsBody ball() const { return _ball; }
  PhysicsWorld& world() { return *_world; }

  // max(100, 1000 + 10 × (par − ⌈game time⌉)): ten points for every started second under par,
  // ten off for every one over, never below 100.
  static qint64 scoreFor(int parSeconds, double elapsedSeconds);
  // What the game scores if it is won now.
  qint64 score() const { return scoreFor(level().parSeconds, _elapsedSeconds); }

  // {"levelIndex":…,"elapsedSeconds":…}, in that order.
  QString toJson() const;
  // Throws ArcadeRestoreError for a text that is not such an object, a key missing or not a
  // number, a level outside 0 … 2 or a game time that is negative.
  static std::unique_ptr<GameBludisteLogic> fromJson(const QString& text);

 private:
  int _levelIndex;
  bool _won = false;
  bool _waitingForStart = true;
  double _elapsedSeconds = 0;
  std::unique_ptr<PhysicsWorld> _world;
  PhysicsBody _ball;
};
