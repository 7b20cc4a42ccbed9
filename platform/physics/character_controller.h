#pragma once

// The capsule that carries a player: moved only by move(), sliding along walls,
// climbing steps and walkable slopes. It is a collider of its object, so rays
// hit it and it enters triggers.

#include "platform/physics/collider.h"

#include <cstdint>

namespace zorn::physics {

class CharacterController final : public Collider {
 public:
  CharacterController() = default;
  CharacterController(const CharacterController& other) noexcept
      : Collider(other),
        radius(other.radius),
        height(other.height),
        slopeLimit(other.slopeLimit),
        stepOffset(other.stepOffset),
        skinWidth(other.skinWidth),
        minMoveDistance(other.minMoveDistance) {}

  float radius = 0.5f;       // [Units: m]
  float height = 2.0f;       // caps included [Units: m]
  float slopeLimit = 45.0f;  // [Units: degrees]
  float stepOffset = 0.3f;   // [Units: m]
  float skinWidth = 0.08f;   // [Units: m]
  float minMoveDistance = 0.0f;

  // Moves by motion (world units) and returns the CollisionFlags of the move;
  // the transform follows. Frame time feeds velocity(). Disabled: no move, 0.
  std::uint32_t move(const Vector3& motion);
  bool isGrounded() const;
  std::uint32_t collisionFlags() const;
  // Displacement of the last move over its frame time [Units: m/s].
  Vector3 velocity() const;
  // Crouching: a new height and center for the capsule.
  void setHeight(float newHeight);
  void setCenter(const Vector3& newCenter);

  // None while the capsule is not in the physics world.
  CharacterHandle character() const;
  ColliderDesc describe(const Vector3& scale) const override;
  CharacterDesc describeCharacter() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  CharacterHandle character_;
};

}  // namespace zorn::physics
