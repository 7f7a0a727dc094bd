/*
 * Builds a vehicle from three dynamic bodies and two hinges and drives it through the hinge motors
 * alone. Each joint is anchored at its wheel's position, so chassis and wheels are created before
 * the joints. A control only stores motor settings, which stay in force over later steps until
 * another control changes them.
 */
#include "game_logic/vehicle/vehicle_body.h"

#include <cmath>

namespace {

constexpr double kNeutralDragTorque = 6.0;
constexpr double kBrakeSpeedShare = 0.4;
// The two torque shares add up to 1, so braking splits the motor torque between the wheels: 90 and
// 60 N·m of the jeep's 150.
constexpr double kBrakeRearTorqueShare = 0.6;
constexpr double kBrakeFrontTorqueShare = 0.4;
constexpr double kWheelAngularDamping = 1.5;

}  // namespace

bool VehicleBodySet::isFlipped() const { return std::abs(chassis.angle()) > kFlippedAngle; }

void VehicleBodySet::applyGas() {
  rearJoint.enableMotor(true);
  // With y up, a wheel rolling toward +x turns clockwise, which is a negative angular speed. The
  // jeep's -14 rad/s on a 0.42 m wheel is about 5.9 m/s.
  rearJoint.setMotorSpeed(-config.maxSpeed);
  rearJoint.setMaxMotorTorque(config.motorTorque);
}

void VehicleBodySet::applyBrake() {
  rearJoint.enableMotor(true);
  // The sign is opposite to gas, so the motor works against forward roll: 0.4 × 14 = 5.6 rad/s
  // backwards for the jeep.
  rearJoint.setMotorSpeed(kBrakeSpeedShare * config.maxSpeed);
  rearJoint.setMaxMotorTorque(kBrakeRearTorqueShare * config.motorTorque);
  frontJoint.enableMotor(true);
  frontJoint.setMotorSpeed(kBrakeSpeedShare * config.maxSpeed);
  frontJoint.setMaxMotorTorque(kBrakeFrontTorqueShare * config.motorTorque);
}

void VehicleBodySet::applyNeutral() {
  // The rear motor needs no enabling here: it is created enabled and no control turns it off.
  // Aiming at speed 0 with a small torque makes it a drag.
  rearJoint.setMotorSpeed(0);
  rearJoint.setMaxMotorTorque(kNeutralDragTorque);
  frontJoint.enableMotor(false);
}

VehicleBodySet VehicleBodyFactory::create(PhysicsWorld& world, const VehicleConfig& config,
                                          QPointF position) {
  VehicleBodySet set;
  set.config = config;
  PhysicsBodyDef chassisDef;
  chassisDef.type = PhysicsBodyType::dynamicBody;
  chassisDef.position = position;
  chassisDef.linearDamping = config.linearDamping;
  chassisDef.angularDamping = config.angularDamping;
  set.chassis = world.createBody(chassisDef);
  // The braces read density, friction, restitution, then category, mask, group. The shared
  // negative group overrides the mask, so wheels overlapping the chassis are not pushed out of it.
  set.chassis.addBox(config.chassisWidth / 2, config.chassisHeight / 2,
                     {config.chassisDensity, 0.3, 0.05}, {0x0001, 0xFFFF, kVehicleGroup});

  // For the jeep the offset is 0.28 × 2.2 = 0.616 and `below` is 0.325: a chassis at (0, 5) gets
  // its wheels at (±0.616, 4.675).
  const double offset = kWheelOffset * config.chassisWidth;
  const double below = config.chassisHeight / 2;
  set.rearWheel = createWheel(world, config, position + QPointF(-offset, -below));
  set.frontWheel = createWheel(world, config, position + QPointF(offset, -below));
  set.rearJoint = createJoint(world, set.chassis, set.rearWheel, true);
  set.frontJoint = createJoint(world, set.chassis, set.frontWheel, false);
  return set;
}

PhysicsBody VehicleBodyFactory::createWheel(PhysicsWorld& world, const VehicleConfig& config,
                                            QPointF position) {
  PhysicsBodyDef def;
  def.type = PhysicsBodyType::dynamicBody;
  def.position = position;
  def.angularDamping = kWheelAngularDamping;
  PhysicsBody wheel = world.createBody(def);
  wheel.addCircle(config.wheelRadius, {config.wheelDensity, config.wheelFriction, 0.1},
                  {0x0001, 0xFFFF, kVehicleGroup});
  return wheel;
}

PhysicsRevoluteJoint VehicleBodyFactory::createJoint(PhysicsWorld& world, PhysicsBody chassis,
                                                     PhysicsBody wheel, bool motorEnabled) {
  PhysicsRevoluteJointDef def;
  // The chassis must be body A: the motor speed is B's relative to A's, and swapping them would
  // reverse gas and brake.
  def.bodyA = chassis;
  def.bodyB = wheel;
  def.worldAnchor = wheel.position();
  // Motor speed and torque keep their default 0, so even the enabled rear motor exerts nothing
  // before the first control.
  def.enableMotor = motorEnabled;
  return world.createRevoluteJoint(def);
}
