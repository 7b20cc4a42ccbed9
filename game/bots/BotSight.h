#pragma once

// Whether a bot sees an enemy: a line from its eye must reach the enemy's
// chest or head past the solid things of the world. Fighters (bots and
// humans) do not hide one another; walls, floors and crates do.

#include "platform/physics/layers.h"
#include "platform/physics/physics_system.h"

namespace zorn::engine {
class Transform;
}

namespace zorn::game {

// [Units: m] above an enemy's feet: where the eye looks first, then the head.
inline constexpr float kSightChestHeight = 1.2f;
inline constexpr float kSightHeadHeight = 1.65f;

// `enemy` is any part of the enemy (a human's actor, a bot's aim point); its
// root stands at its feet. At most two casts.
bool BotSees(physics::PhysicsSystem& physics, const engine::Transform& bot,
             const engine::Transform& enemy, physics::LayerMask mask);

}  // namespace zorn::game
