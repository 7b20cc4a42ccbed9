#pragma once

#include <string>

namespace zorn::game {

// One kill made by the local player. The kill feed component owns this type
// (it declares `using LocalKillInfo = game::LocalKillInfo;`); it lives here so
// the event bus below the kill feed can carry it.
struct LocalKillInfo {
  // The victim object's name.
  std::string Killed;
  std::string Weapon;
  bool HeadShot = false;
  // Left 0 by producers; the kill notice takes its score from the game data.
  int Score = 0;
};

}  // namespace zorn::game
