#pragma once
// The slingshot: towers of blocks on the ground to the right, a slingshot at the left. The player
// pulls the ball back from the rest point and lets go; the ball flies into the towers. Once the
// world has settled after a shot, every block moved more than 0.7 m or turned more than 0.7 rad
// from where it was built is knocked down and taken out. A level has a fixed number of balls: the
// game is won when no block stands and lost when the balls run out first.
//
// Between shots the world stands still: blocks that were still tumbling freeze and are judged at
// the end of the next shot. A saved game holds only the level; a resume builds it afresh.
//
// World metres, y up, y = 0 at the drawn ground line (the ground's top face is at y = 0.1, and the
// lowest blocks are built a little into it, as the levels have always been).

#include <QList>
#include <QPointF>
#include <QString>
#include <memory>

#include "game_logic/physics/physics_world.h"

enum class PrakPhase { idle, dragging, launched, settling, showResult };

struct PrakBlock {
  double halfHeight;
  double halfWidth;
  double x;
  double y;
};

struct PrakBlockState {
  QPointF position;
  bool standing = true;
  double angle = 0;
  double halfWidth = 0;
  double halfHeight = 0;
  double damage = 0;  // 0..1: how near the block is to being knocked down
};

class GamePrakLogic {
 public:
  static constexpr int kLevelCount = 3;
  static constexpr double kAnchorX = 1.5;
  static constexpr double kAnchorY = 1.9;
  static constexpr double kBallRadius = 0.22;
  static constexpr double kGravity = 22;
  static constexpr double kMaxPull = 1.4;
  static constexpr double kMinLaunchPull = 0.12;
  static constexpr double kMinPreviewPull = 0.1;
  static constexpr double kLaunchSpeed = 12;  // m/s at the full pull
  static constexpr double kKnockDistance = 0.7;
  static constexpr double kKnockAngle = 0.7;
  static constexpr double kSettleSeconds = 2;

  // `levelIndex` 0, 1 or 2; any other throws std::out_of_range (the screen offers only those).
  explicit GamePrakLogic(int levelIndex);
  ~GamePrakLogic();
  GamePrakLogic(const GamePrakLogic&) = delete;
  GamePrakLogic& operator=(const GamePrakLogic&) = delete;

  // The blocks of a level in their fixed order; 0 and 1 are themselves, anything else level 2.
  static QList<PrakBlock> buildBlocks(int levelIndex);
  // 4, 4, 5; throws std::out_of_range outside 0..2.
  static int maxBallsFor(int levelIndex);
  // 10 a knocked block, 25 a ball never launched.
  static int scoreFor(int totalKnocked, int maxBalls, int ballsUsed);

  // The pull: `dx`, `dy` are the finger's world point minus the rest point; the drag is kept at
  // most 1.4 m long.
  void startDrag();
  void updateDrag(double dx, double dy);
  void cancelDrag();
  // Fires against the pull, 12 m/s at 1.4 m; a pull under 0.12 m uses no ball.
  void launch();
  void advanceFromResult();

  // One step of `dt` seconds (the screen gives 0..0.05 s).
  void update(double dt);

  // The predicted flight of the present pull (no damping), empty under 0.1 m of pull.
  QList<QPointF> previewTrajectory() const;
  // The left edge of a view `viewWidth` metres wide that keeps a flying ball 35 % from its left,
  // never beyond x = 10; 0 outside a shot.
  double cameraTargetX(double viewWidth) const;
  QPointF ballPosition() const { return _ball.position(); }
  QList<PrakBlockState> blockStates() const;
  int standingBlocks() const;
  int blockCount() const { return int(_blocks.size()); }

  int levelIndex() const { return _levelIndex; }
  int maxBalls() const { return _maxBalls; }
  PrakPhase phase() const { return _phase; }
  int ballsUsed() const { return _ballsUsed; }
  int totalKnocked() const { return _totalKnocked; }
  int lastShotKnocked() const { return _lastShotKnocked; }
  bool isGameOver() const { return _isGameOver; }
  bool isCleared() const { return _isCleared; }
  bool isFinished() const { return _isGameOver || _isCleared; }
  int score() const { return scoreFor(_totalKnocked, _maxBalls, _ballsUsed); }
  QPointF drag() const { return QPointF(_dragX, _dragY); }
  double flightTime() const { return _flightTime; }
  double settleTime() const { return _settleTime; }

  // The bodies, for tests that set up a scene; a knocked-down block's is null.
  PhysicsBody ballBody() const { return _ball; }
  PhysicsBody blockBody(int index) const { return _blocks.value(index); }

  // {"levelIndex":…,"ballsUsed":…,"totalKnocked":…}.
  QString toJson() const;
  // A fresh game of the stored level. Throws ArcadeRestoreError for a text that is not a JSON
  // object, a "levelIndex" that is missing or not a number, or a level outside 0..2.
  static std::unique_ptr<GamePrakLogic> fromJson(const QString& text);

 private:
  void _initWorld();
  PhysicsBody _spawnBlock(QPointF position, double halfWidth, double halfHeight);
  void _finishShot();
  void _resetBall();
  QPointF _launchVelocity(double pull) const;
  double _movedFromSpawn(int index) const;

  int _levelIndex;
  int _maxBalls;
  std::unique_ptr<PhysicsWorld> _world;
  PhysicsBody _ball;
  QList<PhysicsBody> _blocks;
  QList<QPointF> _spawnPositions;
  QList<double> _halfWidths;
  QList<double> _halfHeights;
  PrakPhase _phase = PrakPhase::idle;
  int _ballsUsed = 0;
  int _totalKnocked = 0;
  int _lastShotKnocked = 0;
  double _settleTime = 0;
  double _flightTime = 0;
  bool _isGameOver = false;
  bool _isCleared = false;
  double _dragX = 0;
  double _dragY = 0;
};
