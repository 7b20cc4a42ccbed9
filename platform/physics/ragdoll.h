#pragma once

// The bones of a body as rigid bodies joined to each other: kinematic (they
// follow the animated bones) while the body lives, dynamic once it is
// released, when the physics step moves each bone's object and so the bones
// follow their bodies. A release pushes every bone at its own position, with
// the push capped, so a far-off origin cannot fling the body.

#include <vector>

#include "platform/engine/component.h"
#include "platform/physics/types.h"

namespace zorn::physics {

class Rigidbody;

class Ragdoll final : public engine::Component {
 public:
  // The bone bodies; collectBones() fills it with every one below this object.
  std::vector<engine::Ref<Rigidbody>> bones;
  // Largest impulse one bone takes. [Units: N s] [Limit: >= 0]
  float maxImpulse = 40.0f;
  // A released body whose bones all stay slower than these for settleTime
  // sleeps (until something wakes it): Bullet's own thresholds, but after
  // half a second rather than its two, since a body mostly lies dead for a
  // few seconds only and each step of it costs contacts with the ground.
  // [Units: m/s, rad/s, s]
  float settleSpeed = 0.8f;
  float settleSpin = 1.0f;
  float settleTime = 0.5f;

  void collectBones();
  // Kinematic (true) or dynamic with gravity (false), every bone.
  void setKinematic(bool kinematic);
  // Makes every bone dynamic and gives it `impulse` (capped) at its own
  // position. A non-finite impulse pushes nothing.
  void release(const Vector3& impulse);
  // Makes the bones dynamic and pushes each with its own impulse (same order
  // as `bones`; missing ones push nothing).
  void release(const std::vector<Vector3>& impulses);
  bool isReleased() const { return released_; }
  // Every live bone slower than `speed`. [Units: m/s]
  bool isSettled(float speed = 0.1f) const;

  void fixedUpdate() override;

 private:
  bool released_ = false;
  float settledFor_ = 0.0f;
};

// Joins `child`'s body to `parent`'s with a ball-and-socket joint whose
// socket is `anchor` (in child's frame) and twist axis along the bone.
void jointBones(const engine::Ref<Rigidbody>& child, const engine::Ref<Rigidbody>& parent,
                const Vector3& anchor, const Vector3& axis = Vector3{0.0f, 1.0f, 0.0f});

}  // namespace zorn::physics
