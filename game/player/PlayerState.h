#pragma once

#include <cstdint>

namespace zorn::game {

// Movement state of a player; the number travels in the player stream.
enum class PlayerState : std::int32_t {
  Idle = 0,
  Walking = 1,
  Running = 2,
  Crouching = 3,
  Jumping = 4,
  Climbing = 5
};

}  // namespace zorn::game
