/*
 * Wraps Box2D behind plain Qt values: points and doubles are narrowed to the engine's floats on
 * the way in and widened again on the way out. The world owns the bodies and joints and gives out
 * handles that hold raw engine pointers. A body is created first and gets its fixtures afterwards,
 * and a joint needs both of its bodies in place. Forces and motor settings then act when the world
 * is stepped.
 */
#include "game_logic/physics/physics_world.h"

#include <box2d/box2d.h>

#include <vector>

namespace {

b2Vec2 vec(QPointF point) { return b2Vec2(float(point.x()), float(point.y())); }

QPointF point(const b2Vec2& v) { return QPointF(v.x, v.y); }

// The def only borrows `shape`. CreateFixture clones it, so a shape on the caller's stack is
// enough as long as it lives until that call.
b2FixtureDef fixtureDef(const b2Shape* shape, const PhysicsMaterial& material,
                        const PhysicsFilter& filter) {
  b2FixtureDef def;
  def.shape = shape;
  def.density = float(material.density);
  def.friction = float(material.friction);
  def.restitution = float(material.restitution);
  def.filter.categoryBits = filter.category;
  def.filter.maskBits = filter.mask;
  def.filter.groupIndex = filter.group;
  return def;
}

}  // namespace

void PhysicsBody::addBox(double halfWidth, double halfHeight, const PhysicsMaterial& material,
                         const PhysicsFilter& filter) {
  b2PolygonShape box;
  // SetAsBox takes half-extents too: 1.1 and 0.325 give a box of 2.2 × 0.65 m.
  box.SetAsBox(float(halfWidth), float(halfHeight));
  const b2FixtureDef def = fixtureDef(&box, material, filter);
  _body->CreateFixture(&def);
}

void PhysicsBody::addCircle(double radius, const PhysicsMaterial& material,
                            const PhysicsFilter& filter) {
  b2CircleShape circle;
  circle.m_radius = float(radius);
  const b2FixtureDef def = fixtureDef(&circle, material, filter);
  _body->CreateFixture(&def);
}

void PhysicsBody::addGround(const QList<QPointF>& points, QPointF before, QPointF after,
                            const PhysicsMaterial& material, const PhysicsFilter& filter) {
  // Fewer than two points span no edge, and the engine asserts on such a chain, so the body gets
  // no fixture.
  if (points.size() < 2) return;
  // A chain collides on one side only, the side to the right of each edge's direction. Walked in
  // rising x that side is below the line, so the points go in from right to left, and the ghost
  // vertices swap with them: the one before the chain is the ground's next point to the right.
  std::vector<b2Vec2> vertices;
  vertices.reserve(size_t(points.size()));
  // Ground points (0,0), (1,0), (2,1) go in as (2,1), (1,0), (0,0). A signed index is needed
  // because the loop ends by passing below 0.
  for (qsizetype i = points.size() - 1; i >= 0; --i) vertices.push_back(vec(points[i]));
  b2ChainShape chain;
  // CreateChain takes the ghost before the first vertex, then the one after the last. The first
  // vertex is now the rightmost point, so `after` comes first.
  chain.CreateChain(vertices.data(), int32(vertices.size()), vec(after), vec(before));
  // A chain has no area, so the density adds no mass; friction and restitution do apply.
  const b2FixtureDef def = fixtureDef(&chain, material, filter);
  _body->CreateFixture(&def);
}

QPointF PhysicsBody::position() const { return point(_body->GetPosition()); }

QPointF PhysicsBody::worldCenter() const { return point(_body->GetWorldCenter()); }

double PhysicsBody::angle() const { return _body->GetAngle(); }

QPointF PhysicsBody::linearVelocity() const { return point(_body->GetLinearVelocity()); }

double PhysicsBody::angularVelocity() const { return _body->GetAngularVelocity(); }

// Places the body directly, without sweeping it through what lies between, and leaves its
// velocities as they were.
void PhysicsBody::setTransform(QPointF position, double angle) {
  _body->SetTransform(vec(position), float(angle));
}

// A velocity other than zero wakes the body; a static body ignores the call.
void PhysicsBody::setLinearVelocity(QPointF velocity) { _body->SetLinearVelocity(vec(velocity)); }

void PhysicsBody::setAngularVelocity(double velocity) {
  _body->SetAngularVelocity(float(velocity));
}

void PhysicsBody::applyForceToCenter(QPointF force) { _body->ApplyForceToCenter(vec(force), true); }

// Changes the angular velocity at once, by the impulse divided by the rotational inertia, whereas
// a force waits for the next step.
void PhysicsBody::applyAngularImpulse(double impulse) {
  _body->ApplyAngularImpulse(float(impulse), true);
}

bool PhysicsRevoluteJoint::isMotorEnabled() const { return _joint->IsMotorEnabled(); }

double PhysicsRevoluteJoint::motorSpeed() const { return _joint->GetMotorSpeed(); }

double PhysicsRevoluteJoint::maxMotorTorque() const { return _joint->GetMaxMotorTorque(); }

void PhysicsRevoluteJoint::enableMotor(bool enabled) { _joint->EnableMotor(enabled); }

void PhysicsRevoluteJoint::setMotorSpeed(double speed) { _joint->SetMotorSpeed(float(speed)); }

// Caps the torque the motor may spend on reaching its speed; at 0 even an enabled motor has no
// effect.
void PhysicsRevoluteJoint::setMaxMotorTorque(double torque) {
  _joint->SetMaxMotorTorque(float(torque));
}

PhysicsWorld::PhysicsWorld(QPointF gravity) : _world(std::make_unique<b2World>(vec(gravity))) {}

// Defined here because deleting the b2World needs its full type, which the header only
// forward-declares.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsBody PhysicsWorld::createBody(const PhysicsBodyDef& def) {
  b2BodyDef body;
  body.type = def.type == PhysicsBodyType::dynamicBody ? b2_dynamicBody : b2_staticBody;
  body.position = vec(def.position);
  body.angle = float(def.angle);
  body.linearDamping = float(def.linearDamping);
  body.angularDamping = float(def.angularDamping);
  return PhysicsBody(_world->CreateBody(&body));
}

bool PhysicsWorld::contains(PhysicsBody body) const {
  if (body.isNull()) return false;
  // Compares addresses only and never follows the handle's pointer, so a handle whose body is
  // already destroyed can be asked about. The cost grows with the number of bodies.
  for (const b2Body* b = _world->GetBodyList(); b != nullptr; b = b->GetNext())
    if (b == body._body) return true;
  return false;
}

void PhysicsWorld::destroyBody(PhysicsBody body) {
  if (contains(body)) _world->DestroyBody(body._body);
}

int PhysicsWorld::bodyCount() const { return _world->GetBodyCount(); }

PhysicsRevoluteJoint PhysicsWorld::createRevoluteJoint(const PhysicsRevoluteJointDef& def) {
  b2RevoluteJointDef joint;
  // Initialize reads both bodies' current transforms to derive the local anchors, so neither
  // handle may be null and both bodies must already stand where they are to be joined.
  joint.Initialize(def.bodyA._body, def.bodyB._body, vec(def.worldAnchor));
  joint.enableMotor = def.enableMotor;
  joint.motorSpeed = float(def.motorSpeed);
  joint.maxMotorTorque = float(def.maxMotorTorque);
  joint.collideConnected = def.collideConnected;
  // The engine picks the joint class from the def's type, which b2RevoluteJointDef sets to
  // revolute, so the downcast holds.
  return PhysicsRevoluteJoint(static_cast<b2RevoluteJoint*>(_world->CreateJoint(&joint)));
}

void PhysicsWorld::step(double dt) {
  _world->Step(float(dt), kVelocityIterations, kPositionIterations);
}
