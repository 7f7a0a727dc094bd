/*
 * Runs a drive over generated hills: each update applies the pressed pedal, steps the world,
 * lengthens the ground ahead, then checks fuel, flipping and fuel cans in that order. Ground
 * height is a fixed function of x, so a saved game stores no terrain and a resumed one grows the
 * same hills again. buildWorld serves both a new and a resumed game and must lay the ground before
 * it places the vehicle and the cans. The game ends when the fuel is gone or the vehicle stays
 * flipped too long.
 */
#include "game_logic/arcade/riruziru/riruziru_logic.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

constexpr double kFlatUntil = 6;
constexpr double kHillsFullFrom = 20;
constexpr double kViewWidth = 14;
constexpr double kViewMargin = 0.1 * kViewWidth;
constexpr double kCanFirstX = 35;
constexpr double kCanSpacing = 35;
constexpr double kCanJitter = 4;
constexpr double kCanEndMargin = 10;
constexpr double kCanReachBeyondChassis = 0.8;

const PhysicsMaterial kGroundMaterial{1.0, 0.8, 0.05};
const PhysicsFilter kGroundFilter{0x0001, 0xFFFF, 0};

// The four waves add up to at most 1.6 + 0.9 + 0.35 + 0.18 = 3.03 m up or down, and nothing random
// goes in.
double hills(double x) {
  return 1.6 * std::sin(0.18 * x) + 0.9 * std::sin(0.34 * x + 1.5) +
         0.35 * std::sin(0.75 * x + 0.8) + 0.18 * std::sin(1.5 * x + 2.1);
}

// An unknown id drives as the jeep, so a config with that id has to exist: its pointer is used
// unchecked. _vehicleId still keeps the text it was given.
const VehicleConfig& builtConfig(const QString& id) {
  const VehicleConfig* config = findVehicleConfig(id);
  return config ? *config : *findVehicleConfig(QStringLiteral("jeep"));
}

}  // namespace

const QList<RiruziruVariant>& riruziruVariants() {
  static const QList<RiruziruVariant> variants = {{"easy", 0.6, 16.0, "Lehce"},
                                                  {"normal", 1.0, 20.0, "Normálně"},
                                                  {"hard", 1.6, 24.0, "Těžce"}};
  return variants;
}

const RiruziruVariant* findRiruziruVariant(const QString& id) {
  for (const RiruziruVariant& variant : riruziruVariants())
    if (id == QLatin1String(variant.id)) return &variant;
  return nullptr;
}

double GameRiruziruLogic::terrainY(double x) {
  if (x < kFlatUntil) return 0;
  // The factor grows from 0 at x = 6 to 1 at x = 20, so the hills join the stretches on both sides
  // without a step; at x = 13 it is 7 / 14 = 0.5.
  if (x < kHillsFullFrom) return hills(x) * (x - kFlatUntil) / (kHillsFullFrom - kFlatUntil);
  return hills(x);
}

QList<QPointF> GameRiruziruLogic::generateTerrainPoints(int count, double startX) {
  QList<QPointF> points;
  points.reserve(count);
  for (int i = 0; i < count; ++i) {
    const double x = startX + i * kPointSpacing;
    points << QPointF(x, terrainY(x));
  }
  return points;
}

PhysicsBody GameRiruziruLogic::buildTerrainBody(PhysicsWorld& world, const QList<QPointF>& points) {
  PhysicsBody body = world.createBody({});
  const qsizetype n = points.size();
  const qsizetype step = kChainPoints - 1;
  // Neighbouring pieces share their end point, which leaves no gap. With 10 points and a step of 4
  // they are 0 to 4, 4 to 8 and 8 to 9. Fewer than two points give no piece, as n is signed and n
  // - 1 does not wrap.
  for (qsizetype first = 0; first < n - 1; first += step) {
    const qsizetype last = std::min(first + step, n - 1);
    // The neighbouring pieces' points, or the line carried on past either end of the ground.
    const QPointF before = first > 0 ? points[first - 1] : 2 * points[0] - points[1];
    const QPointF after = last < n - 1 ? points[last + 1] : 2 * points[last] - points[last - 1];
    body.addGround(points.mid(first, last - first + 1), before, after, kGroundMaterial,
                   kGroundFilter);
  }
  return body;
}

GameRiruziruLogic::GameRiruziruLogic(const QString& vehicleId, double fuelMultiplier,
                                     double gravity, double distanceTraveled, double fuel,
                                     bool waitingForStart)
    : _vehicleId(vehicleId),
      _fuelMultiplier(fuelMultiplier),
      _gravity(gravity),
      _distanceTraveled(distanceTraveled),
      _fuel(fuel),
      _waitingForStart(waitingForStart) {
  buildWorld(kStartX);
}

GameRiruziruLogic::GameRiruziruLogic(Resume, const QString& vehicleId, double fuelMultiplier,
                                     double gravity, double distanceTraveled, double fuel)
    : _vehicleId(vehicleId),
      _fuelMultiplier(fuelMultiplier),
      _gravity(gravity),
      _distanceTraveled(distanceTraveled),
      _fuel(fuel),
      _waitingForStart(false) {
  // The vehicle returns to the farthest point it had reached, but never short of the usual start.
  buildWorld(std::max(distanceTraveled, kStartX));
}

GameRiruziruLogic::~GameRiruziruLogic() = default;

void GameRiruziruLogic::buildWorld(double vehicleX) {
  _world = std::make_unique<PhysicsWorld>(QPointF(0, -_gravity));
  appendTerrain(kInitialPoints);
  // A resume further on grows the ground in the same batches as driving there would; the body and
  // the cans are built once over all of it, which is what rebuilding them at each batch ends with.
  while (_terrainEndX < vehicleX + kGrowthAhead) appendTerrain(kGrowthPoints);
  rebuildTerrain();
  const VehicleConfig& config = builtConfig(_vehicleId);
  const double y = terrainY(vehicleX) + config.wheelRadius + config.chassisHeight / 2 + kStartLift;
  _vehicle = VehicleBodyFactory::create(*_world, config, QPointF(vehicleX, y));
  generateFuelPickups();
}

void GameRiruziruLogic::appendTerrain(int count) {
  // A later batch starts one spacing past the last point; visibleTerrainPoints searches the list
  // by x and needs it in rising order.
  const double startX = _terrainPoints.isEmpty() ? 0 : _terrainEndX + kPointSpacing;
  _terrainPoints << generateTerrainPoints(count, startX);
  _terrainEndX = _terrainPoints.last().x();
}

void GameRiruziruLogic::rebuildTerrain() {
  _world->destroyBody(_terrainBody);
  _terrainBody = buildTerrainBody(*_world, _terrainPoints);
}

void GameRiruziruLogic::generateFuelPickups() {
  _fuelPickups.clear();
  GameRandom random = GameRandom::fresh(u"riruziru");
  // For a draw between 0 and 1 the gap is 33 to 37 m. The list starts over on each call, with new
  // gaps and each can uncollected, so no index into it outlasts a growth.
  for (double x = kCanFirstX; x < _terrainEndX - kCanEndMargin;
       x += kCanSpacing + kCanJitter * (random.nextDouble() - 0.5))
    _fuelPickups << FuelPickup{x, terrainY(x) + kCanHeight, false};
}

// Called after the step, so the ground body is replaced between steps; an update adds one batch at
// most.
void GameRiruziruLogic::extendTerrain() {
  if (_terrainEndX >= _vehicle.position().x() + kGrowthAhead) return;
  appendTerrain(kGrowthPoints);
  rebuildTerrain();
  generateFuelPickups();
}

void GameRiruziruLogic::endGame(const QString& reason) {
  _isGameOver = true;
  _reason = reason;
}

void GameRiruziruLogic::update(double dt) {
  if (_waitingForStart || _isGameOver) return;
  // Gas wins when both pedals are down, and only gas burns fuel: a consumption of 0.05 with
  // multiplier 1.6 over 0.02 s takes 0.0016.
  if (gasPressed) {
    _vehicle.applyGas();
    _fuel -= _vehicle.config.fuelConsumption * _fuelMultiplier * dt;
  } else if (brakePressed) {
    _vehicle.applyBrake();
  } else {
    _vehicle.applyNeutral();
  }
  _world->step(dt);
  const QPointF chassis = _vehicle.position();
  _distanceTraveled = std::max(_distanceTraveled, chassis.x());
  extendTerrain();

  _fuel = std::clamp(_fuel, 0.0, 1.0);
  // Tested before the cans, so one within reach in the step that empties the tank no longer helps.
  if (_fuel <= 0) {
    endGame(QStringLiteral("fuel"));
    return;
  }
  if (_vehicle.isFlipped()) {
    _flipTimer += dt;
    if (_flipTimer >= kFlipLimit) {
      endGame(QStringLiteral("flipped"));
      return;
    }
  } else {
    // A single step not flipped starts the count over; the limit is for one unbroken stretch.
    _flipTimer = 0;
  }
  const double reach = _vehicle.config.chassisWidth / 2 + kCanReachBeyondChassis;
  for (FuelPickup& can : _fuelPickups) {
    if (can.collected) continue;
    if (std::hypot(can.x - chassis.x(), can.y - chassis.y()) < reach) {
      can.collected = true;
      _fuel = std::min(_fuel + kCanRefill, 1.0);
    }
  }
}

int GameRiruziruLogic::distanceMeters() const { return int(std::round(_distanceTraveled)); }

double GameRiruziruLogic::flipProgress() const {
  return std::clamp(_flipTimer / kFlipLimit, 0.0, 1.0);
}

QList<QPointF> GameRiruziruLogic::visibleTerrainPoints(double cameraX) const {
  // The points rise in x: the view is one run of them.
  const auto byX = [](const QPointF& p, double x) { return p.x() < x; };
  const auto from =
      std::lower_bound(_terrainPoints.cbegin(), _terrainPoints.cend(), cameraX - kViewMargin, byX);
  QList<QPointF> visible;
  for (auto it = from; it != _terrainPoints.cend() && it->x() <= cameraX + kViewWidth + kViewMargin;
       ++it)
    visible << *it;
  return visible;
}

QList<FuelPickup> GameRiruziruLogic::visibleFuelPickups(double cameraX) const {
  QList<FuelPickup> visible;
  for (const FuelPickup& can : _fuelPickups)
    if (!can.collected && can.x >= cameraX - 2 && can.x <= cameraX + 16) visible << can;
  return visible;
}

QString GameRiruziruLogic::toJson() const {
  using arcade_json::quoted;
  using arcade_json::real;
  // All values go in with one arg call, so a percent sign in the vehicle id is not taken for a
  // placeholder.
  return QStringLiteral(
             "{\"vehicleId\":%1,\"fuel\":%2,\"distanceTraveled\":%3,\"gravity\":%4,"
             "\"fuelMultiplier\":%5}")
      .arg(quoted(_vehicleId), real(_fuel), real(_distanceTraveled), real(_gravity),
           real(_fuelMultiplier));
}

std::unique_ptr<GameRiruziruLogic> GameRiruziruLogic::fromJson(const QString& text) {
  constexpr double kLowest = std::numeric_limits<double>::lowest();
  constexpr double kHighest = std::numeric_limits<double>::max();
  const QJsonObject object = arcade_json::parseObject(text);
  const QString vehicleId = arcade_json::readString(object, QStringLiteral("vehicleId"));
  // Fuel is taken as read and clamped by update; a stored 0 ends the game at the first update.
  const double fuel = arcade_json::readReal(object, QStringLiteral("fuel"), kLowest, kHighest);
  // Bounded because buildWorld grows the ground all the way out to this distance, and a huge
  // number would fill memory with points.
  const double distance = arcade_json::readReal(object, QStringLiteral("distanceTraveled"),
                                                -kMaxSavedDistance, kMaxSavedDistance);
  const double gravity =
      arcade_json::readReal(object, QStringLiteral("gravity"), kLowest, kHighest);
  const double multiplier =
      arcade_json::readReal(object, QStringLiteral("fuelMultiplier"), kLowest, kHighest);
  return std::unique_ptr<GameRiruziruLogic>(
      new GameRiruziruLogic(Resume{}, vehicleId, multiplier, gravity, distance, fuel));
}
