#pragma once

#include "game/config/ks_GunInfo.h"
#include "game/core/ks_ManagedBehaviour.h"

namespace zorn::game {

// What every first-person weapon exposes to the rest of the game.
class ks_GunBase : public Managed<ks_GunBase> {
 public:
  // The game data's own record for GunID, shared, not a copy: the fire-mode
  // switch writes its Type for every user. None until the gun is set up.
  ks_GunInfo* Info = nullptr;
  // Index in the game data's weapon table.
  int GunID = 0;
  // Bullets in the magazine; a burst may overdraw it below zero.
  int bulletsLeft = 0;
  // Aiming down the sights this frame.
  bool isAimed = false;
  // Fire held, or a shot or throw in progress.
  bool isFiring = false;
};

}  // namespace zorn::game
