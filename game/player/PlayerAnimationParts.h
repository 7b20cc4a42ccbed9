#pragma once

// What the player sync, the damage manager and the body ask of the body's
// animation (ks_PlayerAnimations implements it). Absent: each skips its
// animation step.

#include <string_view>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/player/PlayerState.h"
#include "platform/engine/math.h"

namespace zorn::game {

class IPlayerAnimations : public ks_ManagedBehaviour {
 public:
  // The weapon type the body last showed; restored when weapons unblock.
  int cacheWeaponType = 1;
  bool isWeaponsBlocked = false;

  // Animator inputs of a remote copy, once per frame.
  virtual void SetRemoteInputs(PlayerState state, bool grounded, engine::Vector3 velocity,
                               int fpState) = 0;
  // The animator's integer "GunType".
  virtual void SetGunType(int type) = 0;
  // Plays the state on animator layer 1 from its start.
  virtual void PlayFire(std::string_view state) = 0;
  // Plays "Right Hit" or "Left Hit" with equal chance, layer 2, from its start.
  virtual void OnGetHit() = 0;
};

}  // namespace zorn::game
