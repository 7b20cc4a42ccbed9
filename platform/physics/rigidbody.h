#pragma once

// Makes the collider on the same object a rigid body while both are active
// and enabled. The physics step writes a dynamic body's pose to the transform;
// a kinematic body follows its transform.

#include "platform/engine/component.h"
#include "platform/physics/types.h"

#include <cstdint>

namespace zorn::physics {

class PhysicsSystem;
class PhysicsWorld;

class Rigidbody final : public engine::Component {
 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& other) noexcept
      : engine::Component(other),
        mass(other.mass),
        drag(other.drag),
        angularDrag(other.angularDrag),
        useGravity(other.useGravity),
        isKinematic(other.isKinematic) {}

  // Settings read when the body is made; change a live body through the setters.
  float mass = 1.0f;          // [Units: kg] [Limit: > 0]
  float drag = 0.0f;          // [Limit: 0..1]
  float angularDrag = 0.05f;  // [Limit: 0..1]
  bool useGravity = true;
  bool isKinematic = false;

  // None while the body is not in the physics world.
  BodyHandle handle() const;

  Vector3 velocity() const;
  void setVelocity(const Vector3& velocity);
  Vector3 angularVelocity() const;
  void setAngularVelocity(const Vector3& velocity);
  void setMass(float value);
  void setKinematic(bool kinematic);
  void setUseGravity(bool gravity);
  void addForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const Vector3& force, const Vector3& position,
                          ForceMode mode = ForceMode::Force);
  void addTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  void addExplosionForce(float force, const Vector3& position, float radius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
  bool isSleeping() const;
  void sleep();
  void wakeUp();

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  PhysicsWorld* physics() const;
  BodyHandle handle_;
  // Velocities given before the body exists are applied when it is made.
  Vector3 pendingVelocity_{0.0f};
  Vector3 pendingAngularVelocity_{0.0f};
};

}  // namespace zorn::physics
