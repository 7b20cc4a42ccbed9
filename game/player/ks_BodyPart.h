#pragma once

// The third-person body of a player: hit boxes that route shots into the
// player's damage manager, kinematic bones that become a ragdoll at death,
// and the respawn countdown that runs on the local player's detached body.
//
//   AddPlayerBody(root);            // with the player's other parts
//   SetBodyRole(root, isLocal);     // at spawn: the body shows on remote copies only
//
// Authored hit boxes of AddPlayerBody (positions relative to the capsule
// centre, which is 1 m above the feet; the added value is damage added to
// every hit on that part, not a factor):
//
//   part        shape                       centre (m)        added value  headshot
//   "Head"      sphere r 0.14               (0, 0.72, 0)      30           yes
//   "Chest"     box 0.44 x 0.40 x 0.26      (0, 0.32, 0)      5            no
//   "Pelvis"    box 0.38 x 0.26 x 0.24      (0, -0.02, 0)     2            no
//   "LeftLeg"   capsule r 0.09, 0.86 long   (-0.11, -0.55, 0) 0            no
//   "RightLeg"  capsule r 0.09, 0.86 long   (0.11, -0.55, 0)  0            no
//
// Each hit box carries a kinematic Rigidbody (its ragdoll bone) and sits on
// the default layer; a remote copy's capsule moves to the "Ignore Raycast"
// layer (SetBodyRole), so shots reach the hit boxes inside it.

#include <string>
#include <vector>

#include "game/core/DamageCause.h"
#include "game/core/ks_NexoHelper.h"
#include "game/player/PlayerAnimationParts.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace zorn::physics {
class Collider;
class Rigidbody;
}  // namespace zorn::physics

namespace zorn::game {

class ks_PlayerDamageManager;

// One hit-box collider of the body.
class ks_BodyPart : public engine::Component {
 public:
  // Damage added to every hit on this part.
  float multiplier = 1.0f;
  engine::Ref<ks_PlayerDamageManager> HealtScript;
  bool TakeHeatShot = false;

  void GetDamage(float damage, const std::string& t_from, DamageCause cause,
                 engine::Vector3 direction, int weapon_ID);
};

class ks_BodyPartManager : public ks_NexoHelper {
 public:
  static constexpr const char* HitBoxTag = "BodyPart";

  struct Part {
    std::string name;
    engine::Ref<physics::Collider> m_Collider;
    float m_Multipler = 1.0f;
    bool m_HeatShot = false;
  };

  ks_BodyPartManager() = default;
  ks_BodyPartManager(const ks_BodyPartManager& other) noexcept;

  std::vector<Part> HitBoxs;
  std::vector<engine::Ref<physics::Rigidbody>> mRigidBody;
  engine::Ref<IPlayerAnimations> PlayerAnimation;
  engine::Ref<engine::GameObject> RightHand;
  engine::Ref<engine::GameObject> PelvisBone;
  engine::Ref<engine::GameObject> KillCameraCache;
  engine::Vector3 Velocity{0.0f};
  // [Units: s] a remote copy's ragdoll stays this long.
  float RemoteBodyLifeTime = 10.0f;

  void awake() override;

  // Remote copy (autoDestroy) or the local player: the body leaves the player
  // object and falls; hitPos is not used.
  void Ragdolled(engine::Vector3 hitPos, bool autoDestroy = true);
  // The local player's death: the body shows, keeps the weapon model
  // (netRoot, may be none) in the dead hand, falls, and counts down to respawn.
  void SetLocalRagdoll(engine::Vector3 hitPos, engine::Ref<engine::GameObject> netRoot,
                       engine::Vector3 velocity);
  engine::Routine RespawnCountdown();
  // Stops collisions between the local player's capsule and these hit boxes.
  void IgnorePlayerCollider();
  void SetKinematic(bool b);
  // Every rigid body below the body, each once.
  std::vector<engine::Ref<physics::Rigidbody>> GetRigidBodys() const;

  // Authoring: tag the colliders below as hit boxes, give them their parts, find the bones.
  void GetAllCollider();
  void AddScript();
  void GetRequireBones();

  // The body has left its player object (ragdoll).
  bool isDetached() const { return detached_; }

 private:
  void detach();
  bool detached_ = false;
};

// Adds the third-person body "Body" with its hit boxes to a player root, and
// the damage manager on the root (which the movement controller reports falls to).
void AddPlayerBody(engine::GameObject& root);

// At spawn: the body is hidden on the local player (its camera sits inside
// it) and shown on remote copies, whose capsule then lets shots through to
// the hit boxes.
void SetBodyRole(engine::GameObject& root, bool local);

}  // namespace zorn::game
