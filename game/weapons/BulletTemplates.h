#pragma once

// The bullet and impact-effect templates and the pool rings a match scene
// holds for them.

#include <vector>

#include "game/core/ks_ObjectPooling.h"
#include "platform/physics/layers.h"

namespace zorn::engine {
class World;
}

namespace zorn::game {

// What a bullet's ray hits: every layer but "Ignore Raycast" (trigger volumes
// are skipped by the query itself). Objects a shot must pass through, such as
// a remote player's movement capsule in front of its hit boxes, go on layer 2.
inline constexpr physics::LayerMask kBulletHittableLayers = physics::kDefaultRaycastLayers;

// Registers "bullet" (ks_Bullet with its tracer), "decal", "decalw", "decalc",
// "decalm", "decals", "decalwt" and "blood" (each with a DecalDestroyer).
void RegisterBulletTemplates(engine::World& world);

// The rings of a 16-player match: 200 bullets, 30 of each decal kind, 30 blood.
std::vector<ks_ObjectPooling::PreRegister> BulletPoolRings();

}  // namespace zorn::game
