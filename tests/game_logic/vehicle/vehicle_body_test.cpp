// The vehicles of the driving games: the catalogue's order and unlock distances, where a built
// vehicle's wheels sit, when it counts as flipped (by the accumulated angle), what each driver
// control leaves in the two motors, and vehicles in one world not touching each other.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game_logic/physics/physics_world.h"
#include "game_logic/vehicle/vehicle_body.h"
#include "game_logic/vehicle/vehicle_config.h"

namespace {

const VehicleConfig& jeep() { return *findVehicleConfig(QStringLiteral("jeep")); }

void expectPoint(QPointF actual, QPointF expected) {
  // The engine holds positions as floats.
  EXPECT_NEAR(actual.x(), expected.x(), 1e-5);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-5);
}

struct Motor {
  bool enabled;
  double speed;
  double torque;
};

void expectMotor(const PhysicsRevoluteJoint& joint, Motor motor) {
  EXPECT_EQ(joint.isMotorEnabled(), motor.enabled);
  EXPECT_NEAR(joint.motorSpeed(), motor.speed, 1e-4);
  EXPECT_NEAR(joint.maxMotorTorque(), motor.torque, 1e-3);
}

TEST(VehicleCatalogueTest, SelectorsListTheSevenByRisingUnlockDistance) {
  const QStringList ids = {"jeep", "monster", "motorka", "traktor", "formule", "tank", "raketa"};
  const QList<int> unlocks = {0, 60, 150, 300, 500, 750, 1100};
  ASSERT_EQ(vehiclesOrdered().size(), 7);
  EXPECT_EQ(vehicleConfigs().size(), 7);
  for (int i = 0; i < 7; ++i) {
    const VehicleConfig& config = vehiclesOrdered()[i];
    EXPECT_EQ(config.id, ids[i]);
    EXPECT_EQ(config.unlockDistance, unlocks[i]) << config.id.toStdString();
    // One code point, no variation selector: it is drawn as one glyph beside the name.
    EXPECT_EQ(config.emoji.toUcs4().size(), 1) << config.id.toStdString();
    EXPECT_EQ(findVehicleConfig(config.id)->name, config.name);
  }
  EXPECT_EQ(vehiclesOrdered()[6].name, QStringLiteral("Raketový vozík"));
  EXPECT_EQ(vehiclesOrdered()[5].emoji.toUcs4().first(), 0x1FA96u);
  EXPECT_EQ(findVehicleConfig(QStringLiteral("tractor")), nullptr);
}

TEST(VehicleBodyTest, AJeepStandsOnWheelsHingedAtItsBottomEdge) {
  PhysicsWorld world(QPointF(0, -20));
  const VehicleBodySet jeepSet = VehicleBodyFactory::create(world, jeep(), QPointF(3, 1.045));
  expectPoint(jeepSet.position(), QPointF(3, 1.045));
  expectPoint(jeepSet.rearWheel.position(), QPointF(2.384, 0.72));
  expectPoint(jeepSet.frontWheel.position(), QPointF(3.616, 0.72));
  EXPECT_EQ(jeepSet.chassis.angle(), 0);
  EXPECT_EQ(jeepSet.chassis.linearVelocity(), QPointF(0, 0));
  EXPECT_EQ(world.bodyCount(), 3);
  // Before any control both wheels roll freely: the rear motor is on but has no torque.
  expectMotor(jeepSet.rearJoint, {true, 0, 0});
  expectMotor(jeepSet.frontJoint, {false, 0, 0});
}

TEST(VehicleBodyTest, FlippedIsTheAccumulatedAngleBeyondAboutEightyDegrees) {
  PhysicsWorld world(QPointF(0, -20));
  VehicleBodySet set = VehicleBodyFactory::create(world, jeep(), QPointF(3, 1.045));
  const struct {
    double angle;
    bool flipped;
  } cases[] = {{0, false},
               {1.4, false},
               {-1.4, false},
               {1.41, true},
               {-1.41, true},
               {std::numbers::pi, true},
               // One full roll: upright to look at, but the engine's angle says it went over.
               {2 * std::numbers::pi, true},
               {-2 * std::numbers::pi, true}};
  for (const auto& c : cases) {
    set.chassis.setTransform(QPointF(3, 1.045), c.angle);
    EXPECT_EQ(set.isFlipped(), c.flipped) << c.angle;
  }
}

TEST(VehicleBodyTest, EachControlLeavesItsSettingsInTheMotorsUntilTheNext) {
  PhysicsWorld world(QPointF(0, -20));
  VehicleBodySet set = VehicleBodyFactory::create(world, jeep(), QPointF(3, 1.045));
  const double top = jeep().maxSpeed;
  const double torque = jeep().motorTorque;

  set.applyGas();
  expectMotor(set.rearJoint, {true, -top, torque});
  expectMotor(set.frontJoint, {false, 0, 0});
  set.applyNeutral();
  // The rear motor keeps its enabled state and drags toward no spin.
  expectMotor(set.rearJoint, {true, 0, 6});
  expectMotor(set.frontJoint, {false, 0, 0});

  set.applyBrake();
  expectMotor(set.rearJoint, {true, 0.4 * top, 0.6 * torque});
  expectMotor(set.frontJoint, {true, 0.4 * top, 0.4 * torque});
  set.applyGas();
  // Gas does not touch the front joint: it still holds the brake's backward drive.
  expectMotor(set.rearJoint, {true, -top, torque});
  expectMotor(set.frontJoint, {true, 0.4 * top, 0.4 * torque});
  set.applyNeutral();
  EXPECT_FALSE(set.frontJoint.isMotorEnabled());
}

TEST(VehicleBodyTest, TwoVehiclesInOneWorldPassThroughEachOther) {
  PhysicsWorld world(QPointF(0, 0));
  VehicleBodySet moving = VehicleBodyFactory::create(world, jeep(), QPointF(0, 1));
  const VehicleBodySet standing =
      VehicleBodyFactory::create(world, *findVehicleConfig(QStringLiteral("tank")), QPointF(3, 1));
  for (PhysicsBody body : {moving.chassis, moving.rearWheel, moving.frontWheel})
    body.setLinearVelocity(QPointF(6, 0));
  for (int i = 0; i < 60; ++i) world.step(1.0 / 60);
  EXPECT_GT(moving.position().x(), 5.0);  // through and out the other side
  // Nothing touched the standing one (its joints alone stir it by less than a micrometre).
  expectPoint(standing.position(), QPointF(3, 1));
  EXPECT_NEAR(standing.chassis.linearVelocity().x(), 0, 1e-4);
  EXPECT_NEAR(standing.chassis.angle(), 0, 1e-5);
  EXPECT_GT(moving.chassis.linearVelocity().x(), 5.0);  // nor slowed the moving one
}

TEST(VehicleBodyTest, GasDrivesTowardPlusXOnFlatGroundAndBrakeBacksUp) {
  PhysicsWorld world(QPointF(0, -20));
  PhysicsBody ground = world.createBody({});
  ground.addGround({QPointF(-50, 0), QPointF(50, 0)}, QPointF(-51, 0), QPointF(51, 0),
                   {0, 0.8, 0.05});
  VehicleBodySet set = VehicleBodyFactory::create(world, jeep(), QPointF(0, 1.045));
  for (int i = 0; i < 120; ++i) {
    set.applyGas();
    world.step(1.0 / 60);
  }
  const double driven = set.position().x();
  EXPECT_GT(driven, 2.0);
  EXPECT_GT(set.chassis.linearVelocity().x(), 1.0);
  for (int i = 0; i < 240; ++i) {
    set.applyBrake();
    world.step(1.0 / 60);
  }
  EXPECT_LT(set.chassis.linearVelocity().x(), 0.0);  // stopped, then backing up
}

}  // namespace
