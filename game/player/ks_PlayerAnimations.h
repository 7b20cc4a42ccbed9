#pragma once

// The third-person body of a player as others see it: the movement the
// player sync receives becomes the animator's parameters, fire and hit
// reactions play on their layers, remote steps sound when the game data
// asks for them. ks_PlayerIK beside it points the head, plants the feet and
// places the hands in the animator's IK pass.

#include <string>

#include "game/config/ks_GunInfo.h"
#include "game/player/BodyMotion.h"
#include "game/player/PlayerAnimationParts.h"
#include "game/player/ks_FirstPersonController.h"
#include "platform/anim/animator.h"
#include "platform/engine/random.h"

namespace zorn::audio {
class AudioSource;
}

namespace zorn::game {

class ks_NetworkGun;

// Fastest a streamed velocity is shown. [Units: m/s]
inline constexpr float kPlayerShownSpeedLimit = 25.0f;

// A streamed velocity as the body may show it: finite, at most a runner's.
engine::Vector3 ShownPlayerVelocity(const engine::Vector3& streamed);

class ks_PlayerAnimations : public Managed<ks_PlayerAnimations, IPlayerAnimations> {
 public:
  bool m_Update = true;
  engine::Ref<anim::Animator> m_animator;
  ks_FootStepsLibrary FootStepLibrary;
  bool grounded = true;
  int state = 0;
  engine::Vector3 velocity{0.0f};
  int FPState = 0;
  // localVelocity, movementSpeed, lastYRotation, vertical, horizontal,
  // turnSpeed, parent, TurnLerp.
  BodyMotion motion;
  bool HitType = false;
  engine::Ref<engine::GameObject> PlayerRoot;
  engine::Ref<audio::AudioSource> StepSource;
  float m_StepCycle = 0.0f;
  float m_NextStep = 0.0f;
  // [Units: m of stride per step]
  float m_StepInterval = 3.5f;
  float m_RunStepInterval = 5.0f;
  bool useFootSteps = false;

  void awake() override;
  void OnUpdate() override;

  void SetRemoteInputs(PlayerState state, bool grounded, engine::Vector3 velocity,
                       int fpState) override;
  void SetGunType(int type) override;
  void PlayFire(std::string_view state) override;
  void OnGetHit() override;
  void PlayFireAnimation(GunType typ);
  void OnWeaponBlock(bool isBlock);
  void SetNetworkWeapon(int weaponType);
  int GetCurretWeaponType() const { return cacheWeaponType; }

 private:
  void FootSteps(float dt);
  engine::Random random_;
};

}  // namespace zorn::game
