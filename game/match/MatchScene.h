#pragma once

#include <string>

namespace zorn::net {
struct Room;
}

namespace zorn::game {

// The scene to load for a room: the map its "LevelName" names when that is
// one of the game data's maps; otherwise (missing, foreign or absent room)
// the main menu, with one log line. A room property is anyone's text, so it
// never picks an arbitrary scene.
std::string MatchSceneToLoad(const net::Room* room);

}  // namespace zorn::game
