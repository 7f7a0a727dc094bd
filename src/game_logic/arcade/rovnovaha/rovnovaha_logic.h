#pragma once
// The balance ride: the motorbike over a fixed hilly course of one of three levels, past its
// checkpoints to the finish without falling. A new ride hangs at the start until `start`; then
// every `update` drives, leans and steps the world, and tests the fall (on its side or back for
// 0.8 s in one stretch), the checkpoints (the chassis within 1.8 m of one, in any order) and the
// finish (the chassis 1.5 m before the course's end). A fall and a finish are final.
//
// A saved ride holds only the level, the time, the count of checkpoints and whether it finished:
// a resume puts the motorbike back at the start, at rest, with the first checkpoints of that count
// marked, and rides at once.

#include <QList>
#include <QPointF>
#include <QString>
#include <memory>

#include "game_logic/physics/physics_world.h"
#include "game_logic/vehicle/vehicle_body.h"

struct RovnovahaLevel {
  const char* id;
  double length;
  QList<double> checkpointXs;
  double gold;  // the medal thresholds, seconds, inclusive
  double silver;
  double bronze;
  double gravity;  // m/s²
};
// "easy", "normal", "hard" in that order.
const QList<RovnovahaLevel>& rovnovahaLevels();
// The level of `id`; "normal" for an id that is not one.
const RovnovahaLevel& rovnovahaLevel(const QString& id);

struct RovnovahaCheckpoint {
  double x = 0;
  double y = 0;  // the ground at x plus 1.8
  bool reached = false;
};

class GameRovnovahaLogic {
 public:
  static constexpr double kPointSpacing = 0.4;
  static constexpr double kBeyondFinish = 3;  // the ground runs on past the end of the course
  static constexpr int kChainPoints = 200;
  static constexpr double kStartX = 2;
  static constexpr double kStartLift = 0.5;
  static constexpr double kCheckpointHeight = 1.8;
  static constexpr double kCheckpointReach = 1.8;
  static constexpr double kFinishBeforeEnd = 1.5;
  static constexpr double kFallTime = 0.8;
  static constexpr double kLeanImpulse = 14;  // per second held

  explicit GameRovnovahaLogic(const QString& variantId, double elapsedTime = 0,
                              int checkpointsReached = 0, bool isComplete = false,
                              bool waitingForStart = true);
  ~GameRovnovahaLogic();
  GameRovnovahaLogic(const GameRovnovahaLogic&) = delete;
  GameRovnovahaLogic& operator=(const GameRovnovahaLogic&) = delete;

  // The ground's height on the course of `variantId`: flat before x = 5, the hills fading in up
  // to the level's ramp end. "easy" and "normal" have their own curves, every other id the
  // "hard" one (while an unknown id plays the "normal" level).
  static double terrainY(const QString& variantId, double x);

  void start() { _waitingForStart = false; }
  // One step of `dt` seconds; nothing while waiting for the start or once fallen or finished.
  void update(double dt);

  // Written by the screen whenever a control changes. Gas wins over brake; both leans cancel.
  bool gasPressed = false;
  bool brakePressed = false;
  bool leanForwardPressed = false;
  bool leanBackPressed = false;

  QString variantId() const { return _variantId; }
  bool isFallen() const { return _isFallen; }
  bool isComplete() const { return _isComplete; }
  bool isWaitingForStart() const { return _waitingForStart; }
  double elapsedTime() const { return _elapsedTime; }
  double flipTimer() const { return _flipTimer; }
  int checkpointsReached() const { return _checkpointsReached; }
  const QList<RovnovahaCheckpoint>& checkpoints() const { return _checkpoints; }
  const QList<QPointF>& terrainPoints() const { return _terrainPoints; }
  double levelLength() const { return _level.length; }

  bool isFlipping() const { return _vehicle.isFlipped(); }
  double flipProgress() const;  // of the 0.8 s, 0..1

  const VehicleConfig& vehicleConfig() const { return _vehicle.config; }
  QPointF vehiclePosition() const { return _vehicle.position(); }
  double vehicleAngle() const { return _vehicle.chassis.angle(); }
  QPointF rearWheelPosition() const { return _vehicle.rearWheel.position(); }
  QPointF frontWheelPosition() const { return _vehicle.frontWheel.position(); }
  double rearWheelAngle() const { return _vehicle.rearWheel.angle(); }
  double frontWheelAngle() const { return _vehicle.frontWheel.angle(); }
  VehicleBodySet& vehicle() { return _vehicle; }

  // The thresholds as "50s".
  QString goldTime() const;
  QString silverTime() const;
  QString bronzeTime() const;
  // "gold", "silver", "bronze" or "finish" once finished; empty before.
  QString medal() const;
  // Finished: (1.5 × bronze − time) × 20, at least 0, truncated; else 100 per checkpoint.
  int computeScore() const;

  // "variantId", "elapsedTime", "checkpointsReached", "isComplete".
  QString toJson() const;
  // Throws ArcadeRestoreError for a text that is not such an object, a level id that is not a
  // text, a time that is not a finite number of at least 0, a count of checkpoints outside the
  // level's, or a completion that is neither true, false nor null.
  static std::unique_ptr<GameRovnovahaLogic> fromJson(const QString& text);

 private:
  void _initWorld();
  double _heightAt(double x) const { return terrainY(_variantId, x); }
  void _checkCheckpoints();

  QString _variantId;
  const RovnovahaLevel& _level;
  double _elapsedTime;
  int _checkpointsReached;
  bool _isComplete;
  bool _waitingForStart;
  bool _isFallen = false;
  double _flipTimer = 0;

  std::unique_ptr<PhysicsWorld> _world;
  QList<QPointF> _terrainPoints;
  QList<RovnovahaCheckpoint> _checkpoints;
  VehicleBodySet _vehicle;
};
