#pragma once
// The rigid-body physics of the driving and throwing games: a world of static and dynamic bodies
// with box, circle and ground fixtures, revolute joints with a motor, forces and impulses, and a
// variable time step. This layer is the only code that sees the engine; its headers name none of
// the engine's types, so the games and their tests read plain values.
//
// Units are metres, kilograms, seconds and radians, y up. The engine holds positions in single
// precision: a value read back is the float nearest to what was set. Body angles are the
// engine's accumulated angles (a body that rolled over once reads 2π, not 0).
//
// Handles (PhysicsBody, PhysicsRevoluteJoint) are plain pointers into the world: they are valid
// until their body is destroyed or the world is dropped, whichever comes first.

#include <QList>
#include <QPointF>
#include <QtGlobal>
#include <memory>

class b2Body;
class b2RevoluteJoint;
class b2World;

struct PhysicsMaterial {
  double density = 0;
  double friction = 0.2;
  double restitution = 0;
};

// Bodies collide when each one's category is in the other's mask, unless they share a group:
// a shared negative group never collides, a shared positive one always does.
struct PhysicsFilter {
  quint16 category = 0x0001;
  quint16 mask = 0xFFFF;
  qint16 group = 0;
};

enum class PhysicsBodyType { staticBody, dynamicBody };

struct PhysicsBodyDef {
  PhysicsBodyType type = PhysicsBodyType::staticBody;
  QPointF position;
  double angle = 0;
  double linearDamping = 0;
  double angularDamping = 0;
};

class PhysicsBody {
 public:
  PhysicsBody() = default;
  bool isNull() const { return _body == nullptr; }
  bool operator==(const PhysicsBody&) const = default;

  // A box of the given half-extents centred on the body.
  void addBox(double halfWidth, double halfHeight, const PhysicsMaterial& material,
              const PhysicsFilter& filter = {});
  // A circle centred on the body.
  void addCircle(double radius, const PhysicsMaterial& material, const PhysicsFilter& filter = {});
  // Ground along `points` (body coordinates, x strictly rising, at least two), solid below the
  // line and open above it. `before` and `after` are the neighbouring points of the ground beyond
  // the first and the last point, so that a body sliding over the joint of two such pieces sees
  // one smooth line instead of catching on the corner.
  void addGround(const QList<QPointF>& points, QPointF before, QPointF after,
                 const PhysicsMaterial& material, const PhysicsFilter& filter = {});

  // The body's origin, its centre of mass, its angle and velocities, in world coordinates.
  QPointF position() const;
  QPointF worldCenter() const;
  double angle() const;
  QPointF linearVelocity() const;
  double angularVelocity() const;

  void setTransform(QPointF position, double angle);
  void setLinearVelocity(QPointF velocity);
  void setAngularVelocity(double velocity);
  // Both wake a sleeping body: a sleeping body would ignore them.
  void applyForceToCenter(QPointF force);
  void applyAngularImpulse(double impulse);

 private:
  friend class PhysicsWorld;
  explicit PhysicsBody(b2Body* body) : _body(body) {}
  b2Body* _body = nullptr;
};

// A hinge between two bodies with an optional motor. The motor's speed is the second body's
// angular speed relative to the first's.
class PhysicsRevoluteJoint {
 public:
  PhysicsRevoluteJoint() = default;
  bool isNull() const { return _joint == nullptr; }

  bool isMotorEnabled() const;
  double motorSpeed() const;
  double maxMotorTorque() const;
  void enableMotor(bool enabled);
  void setMotorSpeed(double speed);
  void setMaxMotorTorque(double torque);

 private:
  friend class PhysicsWorld;
  explicit PhysicsRevoluteJoint(b2RevoluteJoint* joint) : _joint(joint) {}
  b2RevoluteJoint* _joint = nullptr;
};

struct PhysicsRevoluteJointDef {
  PhysicsBody bodyA;
  PhysicsBody bodyB;
  QPointF worldAnchor;  // both local anchors are derived from it; the reference angle is 0
  bool enableMotor = false;
  double motorSpeed = 0;
  double maxMotorTorque = 0;
  bool collideConnected = false;
};

class PhysicsWorld {
 public:
  static constexpr int kVelocityIterations = 10;
  static constexpr int kPositionIterations = 10;

  explicit PhysicsWorld(QPointF gravity);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  PhysicsBody createBody(const PhysicsBodyDef& def);
  // Destroys the body with its fixtures and joints; a null handle or a body no longer in this world
  // is left alone.
  void destroyBody(PhysicsBody body);
  bool contains(PhysicsBody body) const;
  int bodyCount() const;

  PhysicsRevoluteJoint createRevoluteJoint(const PhysicsRevoluteJointDef& def);

  // Advances by `dt` seconds (10 velocity and 10 position iterations); forces applied before the
  // step are cleared after it. A step moves a body at most 2 m and turns it at most π/2, however
  // fast it goes: callers keep dt small.
  void step(double dt);

 private:
  std::unique_ptr<b2World> _world;
};
