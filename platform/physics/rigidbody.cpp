/*
 * Forwards velocity, force and sleep calls to the physics body behind handle_. Each call goes
 * through physics(), which flushes the system that onEnable queues this component with. Without a
 * body, velocities wait in the pending fields and mass, kinematic and gravity settings stay in the
 * public ones, while forces, torques, sleep and wake calls are dropped.
 */
#include "platform/physics/rigidbody.h"

#include "platform/engine/world.h"
#include "platform/physics/physics_system.h"

namespace zorn::physics {

PhysicsWorld* Rigidbody::physics() const {
  if (!isActiveAndEnabled()) return nullptr;
  PhysicsSystem& system = PhysicsSystem::of(world());
  // Must run before handle_ is tested, since the flush can make a queued body and so set the
  // handle.
  system.flush();
  return handle_ ? &system.physics() : nullptr;
}

BodyHandle Rigidbody::handle() const {
  // Called for its flush alone; an inactive component skips that and returns handle_ as it stands.
  physics();
  return handle_;
}

void Rigidbody::onEnable() {
  PhysicsSystem::of(world()).queue(*this);
}
void Rigidbody::onDisable() {
  PhysicsSystem::of(world()).detachBody(*this);
}

Vector3 Rigidbody::velocity() const {
  PhysicsWorld* p = physics();
  return p ? p->velocity(handle_).value_or(Vector3{0.0f}) : pendingVelocity_;
}

void Rigidbody::setVelocity(const Vector3& value) {
  // A handle the world no longer accepts counts as no body, so the value is kept as pending.
  if (PhysicsWorld* p = physics(); p && p->isValid(handle_)) {
    p->setVelocity(handle_, value);
  } else {
    pendingVelocity_ = value;
  }
}

Vector3 Rigidbody::angularVelocity() const {
  PhysicsWorld* p = physics();
  return p ? p->angularVelocity(handle_).value_or(Vector3{0.0f}) : pendingAngularVelocity_;
}

void Rigidbody::setAngularVelocity(const Vector3& value) {
  if (PhysicsWorld* p = physics(); p && p->isValid(handle_)) {
    p->setAngularVelocity(handle_, value);
  } else {
    pendingAngularVelocity_ = value;
  }
}

void Rigidbody::setMass(float value) {
  // Stored before physics() runs, because its flush may make the body from this field.
  mass = value;
  if (PhysicsWorld* p = physics()) p->setMass(handle_, value);
}

void Rigidbody::setKinematic(bool kinematic) {
  isKinematic = kinematic;
  if (PhysicsWorld* p = physics()) p->setKinematic(handle_, kinematic);
}

void Rigidbody::setUseGravity(bool gravity) {
  useGravity = gravity;
  if (PhysicsWorld* p = physics()) p->setUseGravity(handle_, gravity);
}

void Rigidbody::addForce(const Vector3& force, ForceMode mode) {
  if (PhysicsWorld* p = physics()) p->addForce(handle_, force, mode);
}

void Rigidbody::addForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
  if (PhysicsWorld* p = physics()) p->addForceAtPosition(handle_, force, position, mode);
}

void Rigidbody::addTorque(const Vector3& torque, ForceMode mode) {
  if (PhysicsWorld* p = physics()) p->addTorque(handle_, torque, mode);
}

void Rigidbody::addExplosionForce(float force, const Vector3& position, float radius,
                                  float upwardsModifier, ForceMode mode) {
  if (PhysicsWorld* p = physics())
    p->addExplosionForce(handle_, force, position, radius, upwardsModifier, mode);
}

bool Rigidbody::isSleeping() const {
  PhysicsWorld* p = physics();
  // No body, or no answer from the world, reads as awake.
  return p && p->isSleeping(handle_).value_or(false);
}

void Rigidbody::sleep() {
  if (PhysicsWorld* p = physics()) p->sleep(handle_);
}

void Rigidbody::wakeUp() {
  if (PhysicsWorld* p = physics()) p->wakeUp(handle_);
}

}  // namespace zorn::physics
