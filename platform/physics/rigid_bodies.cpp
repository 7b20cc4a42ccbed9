/*
 * Turns colliders into rigid bodies and back, and reads or changes their motion. A body is spread
 * over a BodyRecord with its settings, the ColliderRecord that owns the Bullet object, and the
 * btRigidBody itself; most calls resolve a handle to all three first and give up if it is stale.
 * Changes of kind, such as adding, removing or switching to kinematic, take the collider out of
 * the world, rebuild or retune it, and put it back only if it was there before. Continuous forces
 * gather in the record, while impulses reach Bullet at once.
 */
#include "platform/engine/log.h"
#include "platform/physics/world_impl.h"

#include <cmath>

namespace zorn::physics {

using engine::Log;

namespace {

// Guards values from callers: a single NaN in a velocity or force would be integrated into the
// body's pose and stay there.
bool finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Borrowed pointers to the three parts of one body, good only within a call. Removing the body or
// replacing the collider's object leaves them dangling.
struct LiveBody {
  BodyRecord* body = nullptr;
  ColliderRecord* collider = nullptr;
  btRigidBody* rigid = nullptr;
  explicit operator bool() const { return rigid != nullptr; }
};

// A stale handle gives an empty LiveBody, which tests false. The collider is used unchecked, so a
// body record must never outlive its collider or that collider's btRigidBody.
LiveBody find(PhysicsWorld::Impl& impl, BodyHandle handle) {
  BodyRecord* body = impl.bodies.get(handle);
  if (!body) return {};
  ColliderRecord* collider = impl.colliders.get(body->collider);
  return {body, collider, collider->rigid()};
}

// Pushes the record's mass into Bullet. Kinematic bodies get mass and inertia 0, which Bullet
// treats as immovable, while the record keeps the real mass for when the body turns dynamic again.
// The collider must already hold a btRigidBody.
void setMassProperties(ColliderRecord& collider, const BodyRecord& body) {
  btRigidBody& rigid = *collider.rigid();
  btVector3 inertia(0, 0, 0);
  if (!body.isKinematic) collider.shape->calculateLocalInertia(body.mass, inertia);
  rigid.setMassProps(body.isKinematic ? 0.0f : body.mass, inertia);
  // The world-space inertia is cached by Bullet and has to be recomputed from the new local values
  // and the current rotation.
  rigid.updateInertiaTensor();
}

}  // namespace

BodyHandle PhysicsWorld::addBody(ColliderHandle colliderHandle, const BodyDesc& desc) {
  ColliderRecord* collider = impl_->colliders.get(colliderHandle);
  if (!collider) return {};
  // One collider carries at most one source of motion, so a second body or a character's capsule
  // is refused.
  if (collider->body || collider->character) {
    Log::error("Physics: collider of owner {} already moves on its own", collider->owner);
    return {};
  }
  if (collider->kind == ShapeKind::Mesh && !desc.isKinematic) {
    Log::error("Physics: mesh collider of owner {} can only carry a kinematic body",
               collider->owner);
    return {};
  }
  if (!std::isfinite(desc.mass) || desc.mass <= 0.0f) {
    Log::error("Physics: body of owner {} needs a positive mass", collider->owner);
    return {};
  }
  auto body = std::make_unique<BodyRecord>();
  body->collider = colliderHandle;
  body->mass = desc.mass;
  body->isKinematic = desc.isKinematic;
  body->useGravity = desc.useGravity;
  // Refers to the heap record, so it stays usable after the unique_ptr is moved into the store
  // below.
  BodyRecord& bodyRef = *body;

  const bool wasInWorld = collider->inWorld;
  // Must come before the object is replaced, or the world would keep a pointer to a destroyed
  // object.
  impl_->removeFromWorld(*collider);
  const btTransform transform = impl_->shapeTransform(*collider);
  // The btRigidBody constructor reads its starting pose from this motion state, so the body begins
  // exactly where the static collider stood.
  collider->motion = std::make_unique<btDefaultMotionState>(transform);
  // The mass of 0 is a placeholder; setMassProperties sets mass and inertia together once the
  // object is in place.
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, collider->motion.get(),
                                                collider->shape.get());
  auto rigid = std::make_unique<btRigidBody>(info);
  // The link from the Bullet object back to its record, so the record must stay at the same
  // address while the object exists.
  rigid->setUserPointer(collider);
  rigid->setDamping(std::clamp(desc.drag, 0.0f, 1.0f), std::clamp(desc.angularDrag, 0.0f, 1.0f));
  collider->object = std::move(rigid);
  collider->body = impl_->bodies.insert(std::move(body));
  setMassProperties(*collider, bodyRef);
  btRigidBody* r = collider->rigid();
  // Set before the body returns to the world, because Bullet overwrites a dynamic body's gravity
  // on adding unless this flag is present.
  if (!desc.useGravity) r->setFlags(r->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  impl_->applyCollisionFlags(*collider);
  if (!desc.isKinematic) {
    r->setLinearVelocity(toBt(desc.velocity));
    r->setAngularVelocity(toBt(desc.angularVelocity));
  }
  if (wasInWorld) impl_->addToWorld(*collider);
  return collider->body;
}

// Swaps the btRigidBody for a plain btCollisionObject that uses the same shape, so the collider
// and its handle live on. Velocity, mass and joints are lost.
bool PhysicsWorld::removeBody(BodyHandle handle) {
  LiveBody live = find(*impl_, handle);
  if (!live) return false;
  ColliderRecord& collider = *live.collider;
  impl_->dropContactsOf(collider.self);
  const bool wasInWorld = collider.inWorld;
  impl_->removeFromWorld(collider);
  // Bullet constraints refer to their bodies directly, so joints must go before the btRigidBody is
  // destroyed below.
  impl_->destroyJointsOf(handle);
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(collider.shape.get());
  object->setUserPointer(&collider);
  // Destroys the btRigidBody, so live.rigid must not be used from here on. The motion state is
  // released only afterwards, as the rigid body pointed to it.
  collider.object = std::move(object);
  collider.motion.reset();
  collider.body = {};
  impl_->bodies.remove(handle);
  // A new collision object sits at the origin without rotation until it is given the shape's
  // transform.
  collider.object->setWorldTransform(impl_->shapeTransform(collider));
  impl_->applyCollisionFlags(collider);
  if (wasInWorld) impl_->addToWorld(collider);
  return true;
}

bool PhysicsWorld::isValid(BodyHandle body) const {
  return impl_->bodies.get(body) != nullptr;
}

ColliderHandle PhysicsWorld::colliderOf(BodyHandle body) const {
  const BodyRecord* record = impl_->bodies.get(body);
  return record ? record->collider : ColliderHandle{};
}

std::optional<Pose> PhysicsWorld::pose(BodyHandle body) const {
  // A stale body gives an empty collider handle, which in turn reads as no pose.
  return pose(colliderOf(body));
}

std::optional<Vector3> PhysicsWorld::velocity(BodyHandle body) const {
  LiveBody live = find(*impl_, body);
  if (!live) return std::nullopt;
  return fromBt(live.rigid->getLinearVelocity());
}

bool PhysicsWorld::setVelocity(BodyHandle body, const Vector3& velocity) {
  LiveBody live = find(*impl_, body);
  if (!live || !finite(velocity) || live.body->isKinematic) return false;
  live.rigid->setLinearVelocity(toBt(velocity));
  // Bullet does not move sleeping bodies, so without waking it the new velocity would have no
  // effect.
  live.rigid->activate(true);
  return true;
}

std::optional<Vector3> PhysicsWorld::angularVelocity(BodyHandle body) const {
  LiveBody live = find(*impl_, body);
  if (!live) return std::nullopt;
  return fromBt(live.rigid->getAngularVelocity());
}

bool PhysicsWorld::setAngularVelocity(BodyHandle body, const Vector3& angularVelocity) {
  LiveBody live = find(*impl_, body);
  if (!live || !finite(angularVelocity) || live.body->isKinematic) return false;
  live.rigid->setAngularVelocity(toBt(angularVelocity));
  live.rigid->activate(true);
  return true;
}

std::optional<float> PhysicsWorld::mass(BodyHandle body) const {
  const BodyRecord* record = impl_->bodies.get(body);
  if (!record) return std::nullopt;
  // Reads the record rather than Bullet, so a kinematic body reports its configured mass and not
  // 0.
  return record->mass;
}

// On a kinematic body this changes only the stored mass, which takes effect when the body becomes
// dynamic. It does not wake a sleeping body.
bool PhysicsWorld::setMass(BodyHandle body, float mass) {
  LiveBody live = find(*impl_, body);
  if (!live || !std::isfinite(mass) || mass <= 0.0f) return false;
  live.body->mass = mass;
  setMassProperties(*live.collider, *live.body);
  return true;
}

std::optional<bool> PhysicsWorld::isKinematic(BodyHandle body) const {
  const BodyRecord* record = impl_->bodies.get(body);
  if (!record) return std::nullopt;
  return record->isKinematic;
}

bool PhysicsWorld::setKinematic(BodyHandle body, bool kinematic) {
  LiveBody live = find(*impl_, body);
  if (!live) return false;
  if (live.body->isKinematic == kinematic) return true;
  if (!kinematic && live.collider->kind == ShapeKind::Mesh) {
    Log::error("Physics: mesh collider of owner {} can only carry a kinematic body",
               live.collider->owner);
    return false;
  }
  const bool wasInWorld = live.collider->inWorld;
  // Bullet hands out world gravity as a body is added, and only to dynamic ones, so the switch is
  // made while the body is out of the world.
  impl_->removeFromWorld(*live.collider);
  live.body->isKinematic = kinematic;
  setMassProperties(*live.collider, *live.body);
  // Clears motion in both directions, so a body never carries speed from its earlier mode into the
  // new one.
  live.rigid->setLinearVelocity(btVector3(0, 0, 0));
  live.rigid->setAngularVelocity(btVector3(0, 0, 0));
  impl_->applyCollisionFlags(*live.collider);
  if (!kinematic) {
    // Wake it where it stands: the motion state still holds the kinematic pose.
    const btTransform transform = impl_->shapeTransform(*live.collider);
    live.rigid->setWorldTransform(transform);
    // Bullet derives the pose it writes to the motion state from this transform, so it must match
    // or the body would appear to jump.
    live.rigid->setInterpolationWorldTransform(transform);
    // Forced because the ordinary setter leaves a body alone when its deactivation has been
    // disabled.
    live.rigid->forceActivationState(ACTIVE_TAG);
    live.rigid->setDeactivationTime(0.0f);
  }
  if (wasInWorld) impl_->addToWorld(*live.collider);
  return true;
}

std::optional<bool> PhysicsWorld::usesGravity(BodyHandle body) const {
  const BodyRecord* record = impl_->bodies.get(body);
  if (!record) return std::nullopt;
  return record->useGravity;
}

bool PhysicsWorld::setUseGravity(BodyHandle body, bool useGravity) {
  LiveBody live = find(*impl_, body);
  if (!live) return false;
  live.body->useGravity = useGravity;
  // The flag decides whether Bullet may assign world gravity later; the setGravity call below
  // changes what acts now. Both are needed for the change to last.
  int flags = live.rigid->getFlags();
  flags = useGravity ? flags & ~BT_DISABLE_WORLD_GRAVITY : flags | BT_DISABLE_WORLD_GRAVITY;
  live.rigid->setFlags(flags);
  live.rigid->setGravity(useGravity ? toBt(impl_->settings.gravity) : btVector3(0, 0, 0));
  live.rigid->activate(true);
  return true;
}

bool PhysicsWorld::setDrag(BodyHandle body, float drag, float angularDrag) {
  LiveBody live = find(*impl_, body);
  if (!live || !std::isfinite(drag) || !std::isfinite(angularDrag)) return false;
  // Damping is the share of velocity lost per second, so values outside 0 to 1 have no meaning and
  // are clamped.
  live.rigid->setDamping(std::clamp(drag, 0.0f, 1.0f), std::clamp(angularDrag, 0.0f, 1.0f));
  return true;
}

// Force and Acceleration add to the record's total, so several calls sum up; Impulse and
// VelocityChange alter the velocity immediately. Bullet works with forces, so the modes that
// ignore mass are multiplied by it first: for mass 2, a VelocityChange of 3 is an impulse of 6,
// which Bullet divides back to 3.
bool PhysicsWorld::addForce(BodyHandle body, const Vector3& force, ForceMode mode) {
  LiveBody live = find(*impl_, body);
  if (!live || live.body->isKinematic || !finite(force)) return false;
  switch (mode) {
    case ForceMode::Force:
      live.body->force += force;
      break;
    case ForceMode::Acceleration:
      live.body->force += force * live.body->mass;
      break;
    case ForceMode::Impulse:
      live.rigid->applyCentralImpulse(toBt(force));
      break;
    case ForceMode::VelocityChange:
      live.rigid->applyCentralImpulse(toBt(force * live.body->mass));
      break;
  }
  live.rigid->activate(true);
  return true;
}

bool PhysicsWorld::addForceAtPosition(BodyHandle body, const Vector3& force, const Vector3& point,
                                      ForceMode mode) {
  LiveBody live = find(*impl_, body);
  if (!live || live.body->isKinematic || !finite(force) || !finite(point)) return false;
  // The lever arm from the center of mass. A force of (0, 10, 0) at arm (1, 0, 0) adds a torque of
  // (0, 0, 10); one aimed through the center adds none.
  const Vector3 arm = point - fromBt(live.rigid->getCenterOfMassPosition());
  const Vector3 scaled = mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange
                             ? force * live.body->mass
                             : force;
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    live.body->force += scaled;
    live.body->torque += glm::cross(arm, scaled);
  } else {
    // Bullet expects the offset from the center of mass here, not the world point, and works out
    // the spin itself.
    live.rigid->applyImpulse(toBt(scaled), toBt(arm));
  }
  live.rigid->activate(true);
  return true;
}

bool PhysicsWorld::addTorque(BodyHandle body, const Vector3& torque, ForceMode mode) {
  LiveBody live = find(*impl_, body);
  if (!live || live.body->isKinematic || !finite(torque)) return false;
  btVector3 t = toBt(torque);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    // Mass-independent modes scale by the inertia, so the angular change is exact.
    const btMatrix3x3& inverse = live.rigid->getInvInertiaTensorWorld();
    // Inverting the inverse gives the inertia. With inertia 4 about an axis, a VelocityChange of 2
    // becomes an impulse of 8, and Bullet's division returns 2. A zero determinant cannot be
    // inverted, so the torque is then used as given.
    if (inverse.determinant() != 0.0f) t = inverse.inverse() * t;
  }
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    live.body->torque += fromBt(t);
  } else {
    live.rigid->applyTorqueImpulse(t);
  }
  live.rigid->activate(true);
  return true;
}

bool PhysicsWorld::addExplosionForce(BodyHandle body, float force, const Vector3& position,
                                     float radius, float upwardsModifier, ForceMode mode) {
  LiveBody live = find(*impl_, body);
  if (!live || live.body->isKinematic || !std::isfinite(force) || !finite(position) ||
      !std::isfinite(radius) || !std::isfinite(upwardsModifier))
    return false;
  const Vector3 center = fromBt(live.rigid->getCenterOfMassPosition());
  const float distance = engine::distance(center, position);
  // Out of range still counts as success, and the body is not woken. A radius of 0 or less skips
  // this test and the falloff.
  if (radius > 0.0f && distance > radius) return true;
  // Measured from the true blast position, not the lowered origin. With radius 10 and distance 4
  // the falloff is 0.6, so a force of 500 becomes 300.
  const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
  // Pushing from below the blast lifts what it throws.
  const Vector3 origin = position - engine::vec3::up * upwardsModifier;
  // For a body 3 units to the side at blast height and an upwardsModifier of 4, the push direction
  // is 0.6 sideways and 0.8 up.
  Vector3 direction = engine::normalized(center - origin);
  // A body centered on the origin has no direction away from it, so it is thrown straight up.
  if (direction == engine::vec3::zero) direction = engine::vec3::up;
  return addForce(body, direction * (force * falloff), mode);
}

std::optional<bool> PhysicsWorld::isSleeping(BodyHandle body) const {
  LiveBody live = find(*impl_, body);
  if (!live) return std::nullopt;
  // A body that Bullet has only marked as ready to sleep still counts as awake.
  return live.rigid->getActivationState() == ISLAND_SLEEPING;
}

bool PhysicsWorld::sleep(BodyHandle body) {
  LiveBody live = find(*impl_, body);
  if (!live || live.body->isKinematic) return false;
  // Speed is cleared first, so the body does not resume its old motion when something wakes it.
  live.rigid->setLinearVelocity(btVector3(0, 0, 0));
  live.rigid->setAngularVelocity(btVector3(0, 0, 0));
  live.rigid->forceActivationState(ISLAND_SLEEPING);
  return true;
}

bool PhysicsWorld::wakeUp(BodyHandle body) {
  LiveBody live = find(*impl_, body);
  if (!live) return false;
  if (!live.body->isKinematic) {
    live.rigid->forceActivationState(ACTIVE_TAG);
    // Bullet counts how long a body has been slow; restarting that count keeps it from falling
    // asleep again at once.
    live.rigid->setDeactivationTime(0.0f);
  }
  return true;
}

}  // namespace zorn::physics
