#pragma once
// The hill climber: a vehicle drives to the right over endless hills on a tank of fuel; cans along
// the way refill it. The game ends when the tank is empty or when the vehicle has lain on its side
// or back for 1.2 s without a break; the score is the farthest chassis x reached, in whole metres
// (from the world's origin, so a vehicle that never moves scores 3).
//
// The ground is the same in every game and every resume. It grows 72 m at a time while the vehicle
// drives, the cans are placed anew along all of it at each growth. A saved game holds only the
// vehicle, the fuel, the distance and the variant's two values: a resume puts the vehicle upright
// and at rest at its farthest point, with new cans.
//
// Cans are spaced by draws of GameRandom's "riruziru" class, a fresh generator each time, so a
// test that fixes the seed gets the same cans.

#include <QList>
#include <QPointF>
#include <QString>
#include <memory>
#include <optional>

#include "game_logic/physics/physics_world.h"
#include "game_logic/vehicle/vehicle_body.h"

struct RiruziruVariant {
  const char* id;
  double fuelMultiplier;
  double gravity;  // m/s²
  const char* label;
};
// "easy", "normal", "hard" in that order.
const QList<RiruziruVariant>& riruziruVariants();
const RiruziruVariant* findRiruziruVariant(const QString& id);

struct FuelPickup {
  double x = 0;
  double y = 0;
  bool collected = false;
};

class GameRiruziruLogic {
 public:
  static constexpr int kInitialPoints = 240;
  static constexpr int kGrowthPoints = 120;
  static constexpr double kPointSpacing = 0.6;
  static constexpr int kChainPoints = 200;
  static constexpr double kGrowthAhead = 80;
  static constexpr double kStartX = 3;
  static constexpr double kStartLift = 0.3;
  static constexpr double kFlipLimit = 1.2;
  static constexpr double kCanRefill = 0.18;
  static constexpr double kCanHeight = 1.2;
  // A saved distance beyond this either way is refused: the ground up to it would take too long
  // to grow, and no ride goes backwards from the start.
  static constexpr double kMaxSavedDistance = 100000;

  GameRiruziruLogic(const QString& vehicleId, double fuelMultiplier, double gravity,
                    double distanceTraveled = 0, double fuel = 1.0, bool waitingForStart = true);
  ~GameRiruziruLogic();
  GameRiruziruLogic(const GameRiruziruLogic&) = delete;
  GameRiruziruLogic& operator=(const GameRiruziruLogic&) = delete;

  // The ground's height: flat before x = 6, the hills fading in up to x = 20.
  static double terrainY(double x);
  // `count` ground points from `startX`, 0.6 m apart.
  static QList<QPointF> generateTerrainPoints(int count, double startX);
  // A static body at the origin covering `points` with ground pieces of at most 200 points,
  // neighbouring pieces sharing one point.
  static PhysicsBody buildTerrainBody(PhysicsWorld& world, const QList<QPointF>& points);

  void start() { _waitingForStart = false; }
  // One step of `dt` seconds (the screen clamps the frame time to 0..0.05 s); nothing while
  // waiting for the start or once over.
  void update(double dt);

  // Set by the screen whenever a control changes; both may be held (gas wins).
  bool gasPressed = false;
  bool brakePressed = false;

  QString vehicleId() const { return _vehicleId; }
  double fuel() const { return _fuel; }
  bool isGameOver() const { return _isGameOver; }
  bool isWaitingForStart() const { return _waitingForStart; }
  // "fuel" or "flipped" once over.
  std::optional<QString> reason() const { return _reason; }
  double gravity() const { return _gravity; }
  double fuelMultiplier() const { return _fuelMultiplier; }
  double distanceTraveled() const { return _distanceTraveled; }
  // The distance rounded, halves away from zero: the score.
  int distanceMeters() const;
  double flipTimer() const { return _flipTimer; }
  double flipProgress() const;  // of the 1.2 s, 0..1
  bool isFlipping() const { return _vehicle.isFlipped(); }

  // The vehicle built (a jeep for an id that is not in the catalogue).
  const VehicleConfig& vehicleConfig() const { return _vehicle.config; }
  QPointF vehiclePosition() const { return _vehicle.position(); }
  double vehicleAngle() const { return _vehicle.chassis.angle(); }
  QPointF rearWheelPosition() const { return _vehicle.rearWheel.position(); }
  QPointF frontWheelPosition() const { return _vehicle.frontWheel.position(); }
  double rearWheelAngle() const { return _vehicle.rearWheel.angle(); }
  double frontWheelAngle() const { return _vehicle.frontWheel.angle(); }
  VehicleBodySet& vehicle() { return _vehicle; }
  PhysicsWorld& world() { return *_world; }

  const QList<QPointF>& terrainPoints() const { return _terrainPoints; }
  double terrainEndX() const { return _terrainEndX; }
  const QList<FuelPickup>& fuelPickups() const { return _fuelPickups; }
  PhysicsBody terrainBody() const { return _terrainBody; }

  // The ground points of a 14 m view whose left edge is `cameraX`, plus 10 % either side.
  QList<QPointF> visibleTerrainPoints(double cameraX) const;
  // The uncollected cans from cameraX − 2 to cameraX + 16.
  QList<FuelPickup> visibleFuelPickups(double cameraX) const;

  // "vehicleId", "fuel", "distanceTraveled", "gravity", "fuelMultiplier".
  QString toJson() const;
  // Throws ArcadeRestoreError for a text that is not such an object, a missing key or one of the
  // wrong type, a number that is not finite, or a distance beyond 100 km either way.
  static std::unique_ptr<GameRiruziruLogic> fromJson(const QString& text);

 private:
  struct Resume {};
  GameRiruziruLogic(Resume, const QString& vehicleId, double fuelMultiplier, double gravity,
                    double distanceTraveled, double fuel);
  void buildWorld(double vehicleX);
  void appendTerrain(int count);
  void rebuildTerrain();
  void generateFuelPickups();
  void extendTerrain();
  void endGame(const QString& reason);

  QString _vehicleId;
  double _fuelMultiplier;
  double _gravity;
  double _distanceTraveled;
  double _fuel;
  bool _waitingForStart;
  bool _isGameOver = false;
  std::optional<QString> _reason;
  double _flipTimer = 0;

  std::unique_ptr<PhysicsWorld> _world;
  PhysicsBody _terrainBody;
  QList<QPointF> _terrainPoints;
  double _terrainEndX = 0;
  QList<FuelPickup> _fuelPickups;
  VehicleBodySet _vehicle;
};
