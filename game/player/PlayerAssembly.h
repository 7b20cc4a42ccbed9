#pragma once

// The player object assembled in code: what the player template carries in
// this slice. The root is tagged "Player" and holds the capsule, the network
// view and the movement controller; children "CameraRoot" (camera holder,
// lowered while crouching) and "CameraRoot/HeatRoot" (head pivot that pitches).
//
//   world.registerTemplate("PlayerDelta", [](engine::GameObject& root) {
//     AssemblePlayer(root);
//   });
//
// On the owner's client the controller moves the object; on remote copies it
// stays idle and the player stream moves them.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"

namespace zorn::engine {
class GameObject;
class World;
}  // namespace zorn::engine

namespace zorn::net {
class StreamLayout;
}  // namespace zorn::net

namespace zorn::game {

class ks_FirstPersonController;

// Standing eye height above the capsule centre; crouching lowers it to 0.2.
inline constexpr float kPlayerEyeHeight = 0.7f;

// Fills root with the player's components and the authored movement values.
engine::Ref<ks_FirstPersonController> AssemblePlayer(engine::GameObject& root);

// The layout an assembled player's stream travels in, for readers that have
// no player object (the relay's match rules).
net::StreamLayout AssembledPlayerStreamLayout();

// Registers a template of each name that assembles the player.
void RegisterPlayerTemplates(engine::World& world, const std::vector<std::string>& names);

}  // namespace zorn::game
