#pragma once

#include <cstdint>
#include <string>

#include "game/core/DamageCause.h"
#include "platform/engine/math.h"

namespace zorn::game {

// One hit on a player, handed from whoever detects it to the victim's damage
// manager. The remote call that replicates a hit carries these fields in order.
struct ks_OnDamageInfo {
  // Health points to remove, before the receiver's own rules.
  float Damage = 10.0f;
  // Player or bot name of the source; the victim's own name for a suicide.
  std::string From;
  DamageCause Cause = DamageCause::Player;
  // World position of the damage source; orients the damage indicator.
  engine::Vector3 Direction{0.0f};
  bool isHeadShot = false;
  // Index in the game data's weapon table.
  int GunID = 0;
  // Actor number of the network player who dealt the damage; 0 when unknown.
  // A number rather than a pointer, so a record kept as a repeating-damage
  // template never dangles after that player leaves.
  std::int32_t Actor = 0;
};

}  // namespace zorn::game
