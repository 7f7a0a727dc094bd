#pragma once
// Ten-pin bowling seen from above: ten frames of up to two rolls (three in the tenth), each roll
// aimed with a slider and released by a press against a sweeping marker whose position bends it.
// Ball and pins are bodies of a physics world without gravity; a pin whose centre ends a roll more
// than 0.38 from its rack spot is down and taken away, the others stay where they lie for the
// frame's next roll.
//
// Lane coordinates: x across (0 … 2.4), y along towards the pins (0 … 6.5), walls 0.2 thick.
//
// A saved game holds the two variant values, the frame, the roll within it and the rolls so far,
// but not where the pins lie: a resume takes the game up at the start of the saved frame, with
// the rolls of the frames before it and ten pins racked.

#include <QList>
#include <QPointF>
#include <QString>
#include <array>
#include <memory>

#include "game_logic/physics/physics_world.h"

struct KuzelkyVariant {
  const char* id;
  const char* label;
  double ballRadius;
  double timingSpeed;  // radians per second of the marker's sweep
};
// "easy", "normal", "hard" in that order.
const QList<KuzelkyVariant>& kuzelkyVariants();
const KuzelkyVariant* findKuzelkyVariant(const QString& id);

enum class KuzelkyPhase { aiming, timing, rolling, settling, showResult };

class GameKuzelkyLogic {
 public:
  static constexpr int kPinCount = 10;
  static constexpr int kFrames = 10;
  static constexpr double kLaneWidth = 2.4;
  static constexpr double kLaneLength = 6.5;
  static constexpr double kWall = 0.2;
  static constexpr double kPinRadius = 0.12;
  static constexpr double kDownDistance = 0.38;
  static constexpr double kRollSpeed = 7;
  static constexpr double kAimAngle = 0.42;    // radians at either end of the aim range
  static constexpr double kTimingBend = 0.55;  // share of the aim range the marker adds
  static constexpr double kStopSpeed = 0.25;
  static constexpr double kFarLine = 6.2;
  static constexpr double kSettleSeconds = 2.2;
  static constexpr double kDefaultSweepSpeed = 6.283185307179586;
  static constexpr QPointF kBallStart{1.2, 0.8};

  GameKuzelkyLogic(double ballRadius, double timingSweepSpeed);
  ~GameKuzelkyLogic();
  GameKuzelkyLogic(const GameKuzelkyLogic&) = delete;
  GameKuzelkyLogic& operator=(const GameKuzelkyLogic&) = delete;

  // The rack spots, head pin first, then the rows of two, three and four from the left.
  static const std::array<QPointF, kPinCount>& pinPositions();

  // One step of `dt` seconds (the screen clamps the frame time to 0 … 0.05 s): the marker sweeps
  // while timing, the world runs while rolling and settling, nothing moves otherwise.
  void update(double dt);
  // Each acts only in its own phase (aiming, timing, showResult) and ignores any other.
  void startTiming();
  void launch();
  void advanceFromResult();

  // Set by the aim slider, −1 … 1; kept from roll to roll.
  double aim = 0;

  KuzelkyPhase phase() const { return _phase; }
  int frame() const { return _frame; }
  int rollInFrame() const { return _rollInFrame; }
  const QList<int>& rolls() const { return _rolls; }
  int lastRollPins() const { return _lastRollPins; }
  bool isGameOver() const { return _gameOver; }
  double timingValue() const { return _timingValue; }
  double timingTime() const { return _timingTime; }
  double settleTime() const { return _settleTime; }
  double ballRadius() const { return _ballRadius; }
  double timingSweepSpeed() const { return _timingSweepSpeed; }

  // The ten-pin score of the rolls so far (incomplete frames with what is known of them).
  int computeScore() const;
  QPointF ballPosition() const { return _ball.position(); }
  // The unit vector of the aim alone, as the dashed guide shows it.
  QPointF aimDirection() const;
  int standingPinCount() const;
  // A slot's pin body, null once that pin is down.
  const std::array<PhysicsBody, kPinCount>& pins() const { return _pins; }
  PhysicsBody ball() const { return _ball; }
  PhysicsWorld& world() { return *_world; }

  // "ballRadius", "timingSweepSpeed", "frame", "rollInFrame", "rolls".
  QString toJson() const;
  // Throws ArcadeRestoreError for a text that is not such an object, a ball radius that is not a
  // number above 0 and below 1 (the ball must fit the lane), a marker speed that is neither a
  // finite number nor null, a frame outside 1 … 10, a roll outside 0 … 10, two rolls of one of
  // frames 1 … 9 above 10, or rolls that do not reach the saved frame.
  static std::unique_ptr<GameKuzelkyLogic> fromJson(const QString& text);

 private:
  void _createPin(int slot);
  void _rackPins();
  void _resetBall();
  void _finishRoll();

  double _ballRadius;
  double _timingSweepSpeed;
  std::unique_ptr<PhysicsWorld> _world;
  PhysicsBody _ball;
  std::array<PhysicsBody, kPinCount> _pins{};
  KuzelkyPhase _phase = KuzelkyPhase::aiming;
  QList<int> _rolls;
  int _frame = 1;
  int _rollInFrame = 1;
  int _lastRollPins = 0;
  double _settleTime = 0;
  bool _gameOver = false;
  double _timingValue = 0;
  double _timingTime = 0;
};
