/*
 * Switches a set of rigid bodies between kinematic and dynamic, pushes them on release and puts
 * them to sleep once they lie still. The bone list has to be filled first, since a switch or
 * release acts only on what it holds then. Releasing sets the flag that lets fixedUpdate time the
 * stillness.
 */
#include "platform/physics/ragdoll.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/character_joint.h"
#include "platform/physics/rigidbody.h"

namespace zorn::physics {

namespace {

// Shortens an impulse to the limit and keeps its direction: (0, 60, 80) has length 100, so a limit
// of 40 scales it by 0.4 to (0, 24, 32). A negative or non-finite limit counts as 0, and a zero
// impulse never reaches the division.
Vector3 capped(const Vector3& impulse, float limit) {
  if (!std::isfinite(impulse.x) || !std::isfinite(impulse.y) || !std::isfinite(impulse.z))
    return Vector3{0.0f};
  const float length = glm::length(impulse);
  const float most = std::isfinite(limit) ? std::max(limit, 0.0f) : 0.0f;
  return length > most ? impulse * (most / length) : impulse;
}

}  // namespace

void Ragdoll::collectBones() {
  bones = getComponentsInChildren<Rigidbody>(true);
}

void Ragdoll::setKinematic(bool kinematic) {
  for (const engine::Ref<Rigidbody>& bone : bones) {
    if (!bone) continue;
    bone->setKinematic(kinematic);
    bone->setUseGravity(!kinematic);
  }
  released_ = !kinematic;
}

void Ragdoll::release(const Vector3& impulse) {
  release(std::vector<Vector3>(bones.size(), impulse));
}

void Ragdoll::release(const std::vector<Vector3>& impulses) {
  // Must come before the pushes, because kinematic bodies ignore forces.
  setKinematic(false);
  for (std::size_t i = 0; i < bones.size() && i < impulses.size(); ++i) {
    const engine::Ref<Rigidbody>& bone = bones[i];
    if (!bone) continue;
    const Vector3 push = capped(impulses[i], maxImpulse);
    if (glm::length2(push) > 0.0f)
      bone->addForceAtPosition(push, bone->transform().position(), ForceMode::Impulse);
  }
}

bool Ragdoll::isSettled(float speed) const {
  for (const engine::Ref<Rigidbody>& bone : bones)
    if (bone && glm::length(bone->velocity()) >= speed) return false;
  // Also reached when the list is empty or holds no live bone.
  return true;
}

void Ragdoll::fixedUpdate() {
  if (!released_) return;
  bool awake = false;
  bool still = true;
  for (const engine::Ref<Rigidbody>& bone : bones) {
    if (!bone || bone->isKinematic) continue;
    // Joined bones sleep and wake together, as one island: the first tells.
    if (!awake && bone->isSleeping()) break;
    awake = true;
    if (glm::length(bone->velocity()) >= settleSpeed ||
        glm::length(bone->angularVelocity()) >= settleSpin) {
      still = false;
      break;
    }
  }
  // One fast bone, a sleeping body or no dynamic bone at all restarts the count, so the stillness
  // must be unbroken.
  if (!awake || !still) {
    settledFor_ = 0.0f;
    return;
  }
  settledFor_ += world().time().fixedDeltaTime();
  if (settledFor_ < settleTime) return;
  // A body woken later must lie still for the whole settleTime again.
  settledFor_ = 0.0f;
  for (const engine::Ref<Rigidbody>& bone : bones)
    if (bone) bone->sleep();
}

void jointBones(const engine::Ref<Rigidbody>& child, const engine::Ref<Rigidbody>& parent,
                const Vector3& anchor, const Vector3& axis) {
  if (!child) return;
  engine::Ref<CharacterJoint> joint = child->gameObject().addComponent<CharacterJoint>();
  joint->connectedBody = parent;
  joint->anchor = anchor;
  joint->axis = axis;
}

}  // namespace zorn::physics
