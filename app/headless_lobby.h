#pragma once

// What a headless client does in the lobby scene: the room the match's
// options make through the lobby's create path, and the room it joins.

#include <string>

#include "app/headless_match.h"
#include "game/lobby/LobbyRooms.h"

namespace zorn::game {
class ks_Lobby;
}

namespace zorn::app {

// The lobby's choice for the match's room: its map, mode, clock, kill limit,
// rounds, teams and bots (the bots take the room's seats).
game::LobbyRoomChoice MatchRoomChoice(const HeadlessMatchOptions& options,
                                      const game::ks_GameData::SceneInfo& scene);

// One step of a client waiting in the lobby: the creator makes the room, the
// others join it once the room list shows it (or take an automatic match).
// True once a create or join is on its way.
bool EnterMatchRoom(game::ks_Lobby& lobby, const HeadlessMatchOptions& options, bool creator);

}  // namespace zorn::app
