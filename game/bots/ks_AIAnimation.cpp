#include "game/bots/ks_AIAnimation.h"

#include <algorithm>
#include <cmath>

#include "game/bots/ks_AIHitBox.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/core/LogOnce.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/ragdoll.h"
#include "platform/physics/rigidbody.h"

namespace zorn::game {

using engine::Vector3;

namespace {

// The stream may carry anything: only a finite velocity within what a bot
// can run is shown.
Vector3 ShownVelocity(const Vector3& streamed) {
  if (!engine::mathf::isFinite(streamed)) return Vector3{0.0f};
  return engine::clampMagnitude(streamed, kBotShownSpeedLimit);
}

}  // namespace

void ks_AIAnimation::awake() {
  ks_ManagedBehaviour::awake();
  if (!m_animator) m_animator = getComponent<anim::Animator>();
  if (!AI && transform().parent() != nullptr)
    AI = transform().parent()->gameObject().getComponent<ks_AIShooterAgent>();
  for (std::size_t i = 0; i < boneCount(); ++i)
    if (mRigidBody[i]) mRigidBody[i]->setKinematic(true);
}

std::size_t ks_AIAnimation::boneCount() const {
  if (HitBoxes.size() > mRigidBody.size()) {
    WarnOnce(world(), "Bot body has more hit boxes than ragdoll bones; the extra ones are skipped");
  }
  return std::min(HitBoxes.size(), mRigidBody.size());
}

void ks_AIAnimation::OnUpdate() {
  if (ragdolled_) return;
  const float dt = world().time().deltaTime();
  velocity = AI ? ShownVelocity(AI->vel) : Vector3{0.0f};
  motion.Step(transform(), velocity, dt);
  if (m_animator) motion.WriteTo(*m_animator, true);
}

void ks_AIAnimation::OnAnimatorIK(int layerIndex) {
  // The animator asks once per IK layer; the head is one goal a frame.
  if (layerIndex != 0 || !m_animator || !AI || !AI->Target) return;
  const Vector3 target = AI->Target->transform().position();
  if (!engine::mathf::isFinite(target)) return;
  m_animator->setLookAtWeight(Weight, Body, Head, 1.0f, 0.5f);
  // Points, not directions: slerp of two positions is a lerp that keeps the
  // arc; from or to the origin a zero vector would give no direction at all.
  const float t = engine::mathf::clamp01(world().time().deltaTime() * 7.0f);
  headTarget = engine::lerp(headTarget, target, t);
  m_animator->setLookAtPosition(headTarget);
}

void ks_AIAnimation::OnGetHit() {
  if (!m_animator || ragdolled_) return;
  m_animator->play(random_.value() < 0.5f ? "Right Hit" : "Left Hit", 2, 0.0f);
}

void ks_AIAnimation::Ragdolled(Vector3 from) {
  if (ragdolled_) return;
  ragdolled_ = true;
  if (m_animator) m_animator->setEnabled(false);
  physics::Ragdoll* ragdoll = getComponent<physics::Ragdoll>().get();
  engine::Ref<physics::Ragdoll> made;
  if (ragdoll == nullptr) {
    made = gameObject().addComponent<physics::Ragdoll>();
    ragdoll = made.get();
  }
  ragdoll->maxImpulse = kBotRagdollImpulseLimit;
  const std::size_t n = boneCount();
  ragdoll->bones.assign(mRigidBody.begin(), mRigidBody.begin() + static_cast<std::ptrdiff_t>(n));
  // Away from the damage, 20 per metre, at each bone (not at a point as far
  // out as the direction is long), capped by the ragdoll.
  const Vector3 push =
      engine::mathf::isFinite(from) ? (transform().position() - from) * 20.0f : Vector3{0.0f};
  for (std::size_t i = 0; i < n; ++i)
    if (mRigidBody[i])
      if (engine::Ref<physics::Collider> collider =
              mRigidBody[i]->getComponent<physics::Collider>())
        collider->setEnabled(true);
  // As a force over one physics step.
  ragdoll->release(push * world().time().fixedDeltaTime());
}

}  // namespace zorn::game
