#pragma once
// A vehicle built in a physics world: a chassis box on two wheels, each hinged at the chassis's
// bottom edge, the rear one driven. The bodies belong to the world; the set only names them and
// is dropped with it. The driving games call exactly one control before each world step.
//
// All parts of every vehicle share one negative collision group: a vehicle never collides with
// itself nor with another vehicle in the same world, while all of them collide with the ground.

#include <QPointF>

#include "game_logic/physics/physics_world.h"
#include "game_logic/vehicle/vehicle_config.h"

class VehicleBodySet {
 public:
  static constexpr double kFlippedAngle = 1.4;  // about 80°

  VehicleConfig config;
  PhysicsBody chassis;
  PhysicsBody rearWheel;
  PhysicsBody frontWheel;
  PhysicsRevoluteJoint rearJoint;   // chassis–rear wheel, the driven one
  PhysicsRevoluteJoint frontJoint;  // chassis–front wheel

  // The chassis's centre of mass in the world.
  QPointF position() const { return chassis.worldCenter(); }
  // Lying on its side or back: the accumulated chassis angle beyond 1.4 rad either way, so a
  // vehicle that has rolled over once completely still counts.
  bool isFlipped() const;

  // Gas drives the rear wheel forward (toward +x) at full speed and torque and leaves the front
  // joint as it was.
  void applyGas();
  // Brake holds both wheels against rolling forward and, once the vehicle stands, backs it up at
  // 40 % of the top wheel speed.
  void applyBrake();
  // Neutral lets the front wheel roll freely and holds the rear toward no spin with a light
  // engine drag of 6 N·m, the same for every vehicle.
  void applyNeutral();
};

class VehicleBodyFactory {
 public:
  static constexpr qint16 kVehicleGroup = -1;
  static constexpr double kWheelOffset = 0.28;  // of the chassis width, either side of its centre

  // One vehicle, upright and at rest, its chassis centre at `position`; the wheel centres lie on
  // the chassis's bottom edge.
  static VehicleBodySet create(PhysicsWorld& world, const VehicleConfig& config, QPointF position);

 private:
  static PhysicsBody createWheel(PhysicsWorld& world, const VehicleConfig& config,
                                 QPointF position);
  static PhysicsRevoluteJoint createJoint(PhysicsWorld& world, PhysicsBody chassis,
                                          PhysicsBody wheel, bool motorEnabled);
};
