#pragma once

// The lobby scene in code: the lobby object with its windows, panels, the
// room list and the labels the lobby writes. The same tree serves headless
// clients and the window.

#include "platform/engine/object.h"

namespace zorn::engine {
class World;
}

namespace zorn::game {

class ks_Lobby;

engine::Ref<ks_Lobby> BuildLobbyScene(engine::World& world);

}  // namespace zorn::game
