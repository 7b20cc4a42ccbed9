#pragma once

namespace zorn::game {

// What dealt a hit. Values travel in remote calls; 2 is unused.
enum class DamageCause {
  Player = 0,
  Bot = 1,
  Explosion = 3,
  FallDamage = 4,
  Self = 5,
  Map = 6,
  Fire = 7
};

}  // namespace zorn::game
