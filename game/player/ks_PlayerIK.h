#pragma once

// The body's IK pass: the head looks at the aim target, a standing body
// keeps its feet on the ground below them, the left hand holds the shown
// third-person gun and the right hand rises toward the aim point.

#include "game/core/ks_ManagedBehaviour.h"
#include "platform/anim/animator.h"
#include "platform/engine/math.h"
#include "platform/physics/layers.h"

namespace zorn::game {

class ks_PlayerAnimations;
class ks_PlayerSync;

class ks_PlayerIK : public Managed<ks_PlayerIK>, public anim::AnimatorIkListener {
 public:
  engine::Ref<engine::GameObject> Target;
  float Weight = 1.0f, Body = 0.3f, Head = 1.0f, Eyes = 1.0f, Clamp = 0.5f;
  float Lerp = 8.0f;
  // Added to the right hand's aim rotation. [Units: degrees]
  engine::Vector3 HandOffset{0.0f};
  engine::Vector3 AimSightPosition{0.02f, 0.19f, 0.02f};
  bool useFootPlacement = true;
  physics::LayerMask FootLayers = physics::kDefaultRaycastLayers;
  float FootDownOffset = 1.25f;
  float FootHeight = 0.43f;
  float PositionWeight = 1.0f;
  float RotationWeight = 1.0f;
  float TerrainOffset = 0.13f;
  float Radious = 0.125f;
  engine::Ref<engine::GameObject> RightFeed, LeftFeed;
  float leftWeight = 0.0f, rightWeight = 0.0f, leftRotationWeight = 0.0f,
        rightRotationWeight = 0.0f;
  engine::Ref<anim::Animator> animator;
  engine::Vector3 target{0.0f};
  engine::Vector3 CachePosition{0.0f};
  engine::Quaternion CacheRotation{1.0f, 0.0f, 0.0f, 0.0f};
  float RighHand = 1.0f, LeftHand = 1.0f, RightHandPos = 0.0f;
  engine::Ref<engine::GameObject> HeatTrans;
  engine::Ref<ks_PlayerAnimations> PlayerAnimation;
  engine::Ref<ks_PlayerSync> PSync;

  void start() override;
  void OnUpdate() override;
  void OnAnimatorIK(int layer) override;

  // The owner's weapon is neither running nor reloading.
  bool inPointMode();
  // The left-hand point of the third-person gun shown, or none.
  engine::Ref<engine::GameObject> LeftHandTarget();

 private:
  ks_PlayerSync* sync();
  void FootPlacement(float dt);
  void PlaceFoot(const engine::Ref<engine::GameObject>& foot, anim::IkGoal goal, float& weight,
                 float& rotationWeight, bool decayRotation, float dt);
  void HandIK(float dt);
};

}  // namespace zorn::game
