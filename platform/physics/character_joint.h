#pragma once

// Joins this object's rigid body to another (or to the world) with a
// ball-and-socket joint and a cone limit: the joint between ragdoll bones.
// Made once both bodies are in the physics world; made again when a body
// that left it comes back.

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/physics/types.h"

namespace zorn::physics {

class PhysicsSystem;
class Rigidbody;

class CharacterJoint final : public engine::Component {
 public:
  CharacterJoint() = default;
  CharacterJoint(const CharacterJoint& other) noexcept
      : engine::Component(other),
        connectedBody(other.connectedBody),
        anchor(other.anchor),
        axis(other.axis),
        swingLimit(other.swingLimit),
        twistLimit(other.twistLimit),
        enableCollision(other.enableCollision) {}

  // None pins the body to the world.
  engine::Ref<Rigidbody> connectedBody;
  Vector3 anchor{0.0f};            // in this object's frame [Units: m]
  Vector3 axis{1.0f, 0.0f, 0.0f};  // twist axis, in this object's frame
  float swingLimit = 45.0f;        // [Units: degrees] [Limit: 0..180]
  float twistLimit = 30.0f;        // [Units: degrees] [Limit: 0..180]
  bool enableCollision = false;

  // None until both bodies are in the physics world.
  JointHandle handle() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  JointHandle handle_;
};

}  // namespace zorn::physics
