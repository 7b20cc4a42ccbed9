#pragma once

// The bot's body animation, on its "Model" child beside the animator: the
// agent's velocity becomes the animator's movement parameters, the head
// looks at the target in the IK pass, a hit plays a reaction on the hit
// layer, and at death the bone bodies fall as a ragdoll pushed away from
// the killing damage. Runs on every client from the velocity the agent holds.

#include <vector>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/player/BodyMotion.h"
#include "platform/anim/animator.h"
#include "platform/engine/math.h"
#include "platform/engine/random.h"

namespace zorn::physics {
class Rigidbody;
class Ragdoll;
}  // namespace zorn::physics

namespace zorn::game {

class ks_AIHitBox;
class ks_AIShooterAgent;

// Fastest a bot's velocity is shown, whatever the stream says. [Units: m/s]
inline constexpr float kBotShownSpeedLimit = 20.0f;
// Largest push one bone of a dying bot takes. [Units: N s]
inline constexpr float kBotRagdollImpulseLimit = 30.0f;

class ks_AIAnimation : public Managed<ks_AIAnimation>, public anim::AnimatorIkListener {
 public:
  float Weight = 1.0f;
  float Body = 1.0f;
  float Head = 1.0f;
  std::vector<engine::Ref<physics::Rigidbody>> mRigidBody;
  std::vector<engine::Ref<ks_AIHitBox>> HitBoxes;
  engine::Ref<anim::Animator> m_animator;
  // localVelocity, vertical, horizontal, turnSpeed, parent, lastYRotation,
  // TurnLerp, movementSpeed.
  BodyMotion motion;
  engine::Vector3 velocity{0.0f};
  engine::Ref<ks_AIShooterAgent> AI;
  engine::Vector3 headTarget{0.0f};

  void awake() override;
  void OnUpdate() override;
  void OnAnimatorIK(int layerIndex) override;
  // The killing damage came from `from`.
  void Ragdolled(engine::Vector3 from);
  void OnGetHit();

  bool isRagdolled() const { return ragdolled_; }

 private:
  std::size_t boneCount() const;
  bool ragdolled_ = false;
  engine::Random random_;
};

}  // namespace zorn::game
