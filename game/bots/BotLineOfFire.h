#pragma once

// Where a bot sees and shoots from. The gun sits well ahead of the bot's
// navigation radius, so against a wall it is inside or past the wall: sight
// is taken from the eye, and a shot leaves from the gun only when the way
// from the eye to the gun is clear, else from the eye.

#include <optional>

#include "platform/engine/math.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_system.h"

namespace zorn::engine {
class Transform;
}

namespace zorn::game {

// [Units: m] above the bot's feet, just below the head box's centre.
inline constexpr float kBotEyeHeight = 1.6f;

engine::Vector3 BotEye(const engine::Transform& bot);

// The nearest thing on the line that is not the bot itself, not the target
// (none: no target), not a human's body and not within `endSlack` of `to`.
std::optional<physics::PhysicsHit> BotLineBlocker(physics::PhysicsSystem& physics,
                                                  engine::Vector3 from, engine::Vector3 to,
                                                  physics::LayerMask mask,
                                                  const engine::Transform& bot,
                                                  const engine::Transform* target,
                                                  float endSlack = 0.0f);

// The gun's point when nothing stands between the eye and it, else the eye.
engine::Vector3 BotShotOrigin(physics::PhysicsSystem& physics, const engine::Transform& bot,
                              engine::Vector3 muzzle, physics::LayerMask mask);

}  // namespace zorn::game
