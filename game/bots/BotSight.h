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

#include "platform/engine/math.h"

// [Units: m] above a bot's feet: where the eye looks first, then the head.
inline constexpr float kSightChestHeight = 1.2f;
inline constexpr float kSightHeadHeight = 1.65f;
// Shares of a human's movement capsule above its bottom: chest and head.
inline constexpr float kHumanChestShare = 0.65f;
inline constexpr float kHumanHeadShare = 0.85f;

struct EnemyBody {
  engine::Vector3 chest{0.0f};
  engine::Vector3 head{0.0f};
};
// `enemy` is any part of the enemy (a human's actor, a bot's aim point). A
// bot's root stands at its feet; a human's sits in the middle of his
// movement capsule, whose height follows his crouch.
EnemyBody BodyOf(const engine::Transform& enemy);

// At most two casts.
bool BotSees(physics::PhysicsSystem& physics, const engine::Transform& bot,
             const engine::Transform& enemy, physics::LayerMask mask);

}  // namespace zorn::game
