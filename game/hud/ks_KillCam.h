#pragma once

// The camera that takes over when the local player dies: it starts at its
// target, pulls back 3 m over a second while looking at it and, when it
// follows the killer, lets the player orbit and zoom around him until the
// respawn. The killer is held by a handle: when he dies or leaves, the
// camera falls back to the dead body, or to where the player died when the
// body is gone too. Deaths without a killer who could be followed (a fall,
// the map, fire, one's own hand, an unknown sender) stay on the body.
//
// The kill-camera template (kKillCamTemplate: a camera and this component)
// is registered with the HUD; the damage handling makes one at each local death.

#include <cstdint>
#include <string>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/match/MatchParts.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/routine.h"

namespace zorn::game {

inline constexpr const char* kKillCamTemplate = "KillCam";

class ks_KillCam : public Managed<ks_KillCam>, public IKillCam {
 public:
  // What the camera looks at and orbits; none: the fallback point.
  engine::Ref<engine::GameObject> target;
  float distance = 10.0f;
  float distanceMax = 15.0f;
  float distanceMin = 0.5f;
  float xSpeed = 120.0f;
  // [Units: degrees]
  float yMaxLimit = 80.0f;
  float yMinLimit = -20.0f;
  float ySpeed = 120.0f;
  float x = 0.0f;
  float y = 0.0f;
  int CurrentTarget = 0;
  bool canManipulate = false;

  // `senderActor`: the client that dealt the killing hit (0: unknown);
  // `pelvis`: the dead body's, or none.
  void SetTarget(std::int32_t senderActor, DamageCause cause, const std::string& killer,
                 engine::Transform* pelvis) override;
  // Steps to the next or previous other actor of the scene; false when there is none.
  bool ChangeTarget(bool next);
  void SpectPlayer(engine::GameObject& player);

  // Where the camera looks now: the target, else the body, else the death point.
  engine::Vector3 LookPoint() const;
  // The killer is being followed (neither dead nor gone).
  bool FollowsKiller() const { return canManipulate && static_cast<bool>(target); }

  void start() override;
  void OnUpdate() override;

 private:
  // The killer's object, or none when he cannot be followed.
  engine::Ref<engine::GameObject> FindKiller(std::int32_t senderActor, DamageCause cause,
                                             const std::string& killer) const;
  // Lets go of a target that died or left.
  void DropLostTarget();
  engine::Routine ZoomOut();

  engine::Ref<engine::GameObject> body_;
  engine::Vector3 deathPoint_{0.0f};
};

// Registers the kill-camera template in the world, once.
void RegisterKillCamTemplate(engine::World& world);

}  // namespace zorn::game
