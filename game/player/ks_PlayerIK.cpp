/*
 * Poses a character's head, feet and hands on top of its animation. OnUpdate stores the pose of
 * the gun's left-hand point, and OnAnimatorIK later uses it: layer 0 handles the look-at and the
 * feet, layer 1 the hands. The weights and the look-at point are members because each pass blends
 * on from the values of the last one. The state of the owning ks_PlayerSync decides how strongly
 * each hand is held.
 */
#include "game/player/ks_PlayerIK.h"

#include "game/player/ks_PlayerAnimations.h"
#include "game/player/ks_PlayerSync.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/physics_system.h"

namespace zorn::game {

using anim::IkGoal;
using engine::Vector3;

// Fills just the references that were left empty, so authored ones win. Without an animator the
// bone lookups are skipped, and OnAnimatorIK then does nothing.
void ks_PlayerIK::start() {
  if (!animator) animator = getComponent<anim::Animator>();
  if (!PlayerAnimation) PlayerAnimation = getComponent<ks_PlayerAnimations>();
  if (!Target)
    if (ks_PlayerSync* owner = sync()) Target = owner->HeatTarget;
  if (!animator) return;
  if (!HeatTrans) HeatTrans = animator->boneNode("Head");
  if (useFootPlacement) {
    if (!LeftFeed) LeftFeed = animator->boneNode("LeftFoot");
    if (!RightFeed) RightFeed = animator->boneNode("RightFoot");
  }
}

ks_PlayerSync* ks_PlayerIK::sync() {
  // Looked up from the root because the body may sit below the player object. A failed lookup is
  // not remembered, so the next call tries again and callers must handle null.
  if (!PSync) PSync = transform().root().gameObject().getComponent<ks_PlayerSync>();
  return PSync.get();
}

bool ks_PlayerIK::inPointMode() {
  const ks_PlayerSync* owner = sync();
  // With no owner there is no state to ask, so the left hand stays on the gun.
  if (owner == nullptr) return true;
  return owner->FPState != PlayerFPState::Running && owner->FPState != PlayerFPState::Reloading;
}

engine::Ref<engine::GameObject> ks_PlayerIK::LeftHandTarget() {
  const ks_PlayerSync* owner = sync();
  if (owner == nullptr || !owner->CurrenGun) return {};
  return owner->CurrenGun->LeftHandPosition;
}

void ks_PlayerIK::OnUpdate() {
  // When the hand point is gone the last cached pose is kept, so HandIK reads a whole pose in
  // either case.
  if (engine::Ref<engine::GameObject> hand = LeftHandTarget()) {
    CachePosition = hand->transform().position();
    CacheRotation = hand->transform().rotation();
  }
}

void ks_PlayerIK::OnAnimatorIK(int layer) {
  // HandIK dereferences Target without a check of its own and relies on this one.
  if (!Target || !animator) return;
  const float dt = world().time().deltaTime();
  if (layer == 0) {
    animator->setLookAtWeight(Weight, Body, Head, Eyes, Clamp);
    // Positions blend along the line: a slerp of points would need both to
    // be directions, and the origin has none.
    const Vector3 aim = Target->transform().position();
    // Each pass starts from the previous target, so one non-finite aim would stay in it for good.
    // With Lerp at 8 and a 0.02 s frame, 16% of the remaining way is covered.
    if (engine::mathf::isFinite(aim)) target = engine::lerp(target, aim, dt * Lerp);
    animator->setLookAtPosition(target);
    const float bodySpeed =
        PlayerAnimation ? engine::magnitude(PlayerAnimation->motion.localVelocity) : 0.0f;
    // Feet nobody sees need no ground under them.
    const bool feetShown =
        animator->posesGoal(IkGoal::LeftFoot) || animator->posesGoal(IkGoal::RightFoot);
    if (useFootPlacement && bodySpeed <= 0.1f && feetShown) {
      FootPlacement(dt);
    } else {
      // Goals are released by writing zero weights to the animator; the members keep their values
      // for the next placement.
      for (IkGoal foot : {IkGoal::LeftFoot, IkGoal::RightFoot}) {
        animator->setIKPositionWeight(foot, 0.0f);
        animator->setIKRotationWeight(foot, 0.0f);
      }
    }
  } else if (layer == 1) {
    const bool blocked = PlayerAnimation && PlayerAnimation->isWeaponsBlocked;
    if (LeftHandTarget() && !blocked) {
      HandIK(dt);
    } else {
      for (IkGoal hand : {IkGoal::LeftHand, IkGoal::RightHand}) {
        animator->setIKPositionWeight(hand, 0.0f);
        animator->setIKRotationWeight(hand, 0.0f);
      }
    }
  }
}

void ks_PlayerIK::FootPlacement(float dt) {
  PlaceFoot(LeftFeed, IkGoal::LeftFoot, leftWeight, leftRotationWeight, true, dt);
  PlaceFoot(RightFeed, IkGoal::RightFoot, rightWeight, rightRotationWeight, false, dt);
  animator->setIKPositionWeight(IkGoal::LeftFoot, leftWeight);
  animator->setIKRotationWeight(IkGoal::LeftFoot, leftRotationWeight);
  animator->setIKPositionWeight(IkGoal::RightFoot, rightWeight);
  animator->setIKRotationWeight(IkGoal::RightFoot, rightRotationWeight);
}

void ks_PlayerIK::PlaceFoot(const engine::Ref<engine::GameObject>& foot, IkGoal goal, float& weight,
                            float& rotationWeight, bool decayRotation, float dt) {
  if (!foot) return;
  // The cast starts FootHeight above the bone so that ground above the foot is found too. With the
  // defaults it travels 1.25 * 0.43 = 0.5375 down, which ends 0.1075 below the bone, plus the
  // sphere's radius.
  const Vector3 origin = foot->transform().position() + engine::vec3::up * FootHeight;
  const std::optional<physics::PhysicsHit> hit = physics::PhysicsSystem::of(world()).sphereCast(
      origin, Radious, engine::vec3::down, FootDownOffset * FootHeight, FootLayers);
  if (hit) {
    animator->setIKPosition(goal, hit->point + engine::vec3::up * TerrainOffset);
    // Laying the forward direction on the ground plane tilts the foot with the slope. If forward
    // runs along the normal, almost nothing is left to look along and the rotation goal is not
    // set.
    const Vector3 along = engine::projectOnPlane(transform().forward(), hit->normal);
    if (engine::sqrMagnitude(along) > 1e-8f)
      animator->setIKRotation(goal, engine::quat::lookRotation(along, hit->normal));
    weight = PositionWeight;
    rotationWeight = RotationWeight;
    return;
  }
  // Without ground the foot is let go gradually: a 0.02 s frame takes 8% off the weight. With
  // decayRotation false, the rotation weight drops to zero at once.
  weight = engine::mathf::lerp(weight, 0.0f, dt * 4.0f);
  rotationWeight = decayRotation ? engine::mathf::lerp(rotationWeight, 0.0f, dt * 4.0f) : 0.0f;
}

void ks_PlayerIK::HandIK(float dt) {
  const ks_PlayerSync* owner = sync();
  const bool running = owner != nullptr && owner->FPState == PlayerFPState::Running;
  const bool aiming = owner != nullptr && (owner->FPState == PlayerFPState::Aiming ||
                                           owner->FPState == PlayerFPState::FireAiming);
  // Reloading frees the left hand only, while running lets both hands fade out.
  LeftHand = engine::mathf::lerp(LeftHand, inPointMode() ? 1.0f : 0.0f, dt * 5.0f);
  RighHand = engine::mathf::lerp(RighHand, running ? 0.0f : 1.0f, dt * 5.0f);
  animator->setIKRotation(IkGoal::LeftHand, CacheRotation);
  animator->setIKPosition(IkGoal::LeftHand, CachePosition);
  if (RighHand > 0.0f) {
    // Aiming from the shoulder keeps the arm in line with the target; the body's own position
    // serves when the bone is missing.
    engine::Ref<engine::GameObject> arm = animator->boneNode("RightUpperArm");
    const Vector3 from = arm ? arm->transform().position() : transform().position();
    const Vector3 toward = Target->transform().position() - from;
    if (engine::sqrMagnitude(toward) > 1e-8f)
      animator->setIKRotation(IkGoal::RightHand,
                              engine::quat::lookRotation(toward) * engine::quat::euler(HandOffset));
  }
  // The position weight tops out at 0.5, so an aiming hand goes halfway from its animated place to
  // the sight point, which is given in the head bone's space.
  RightHandPos = engine::mathf::lerp(RightHandPos, aiming ? 0.5f : 0.0f, dt * 7.0f);
  if (HeatTrans)
    animator->setIKPosition(IkGoal::RightHand,
                            HeatTrans->transform().transformPoint(AimSightPosition));
  animator->setIKRotationWeight(IkGoal::RightHand, RighHand);
  animator->setIKPositionWeight(IkGoal::RightHand, RightHandPos);
  animator->setIKPositionWeight(IkGoal::LeftHand, LeftHand);
  animator->setIKRotationWeight(IkGoal::LeftHand, LeftHand);
}

}  // namespace zorn::game
