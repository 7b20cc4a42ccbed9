#pragma once

// Where the lobby's windows and panels sit on its canvas and what a person
// presses in them: the name window, the main menu (player, region, the room
// options with their steppers, create and quick match, the room list with a
// join button per room), the password prompts and the notices with their
// buttons. Headless clients carry the same tree and never look at it.

#include "platform/engine/object.h"

namespace zorn::engine {
class GameObject;
}

namespace zorn::game {

class ks_Lobby;

// The template of one room list entry.
inline constexpr const char* kRoomEntryTemplate = "LobbyRoomEntry";

// Lays out the tree BuildLobbyScene made under `canvasRoot` and adds the
// backdrops, captions and buttons, each bound to the lobby's operations.
void LayOutLobby(ks_Lobby& lobby, engine::GameObject& canvasRoot);

}  // namespace zorn::game
