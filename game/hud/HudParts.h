#pragma once

// What the HUD controller asks of the scene pieces built beside it that have
// no interface in game/match yet (scoreboard, kill-camera panel, weapon
// pick-up, room chat sending). Each piece implements its interface on its own component; the
// controller finds it in the scene by type and skips the step when absent.

#include <string>

#include "game/weapons/PickUpParts.h"

namespace zorn::net {
struct Player;
}

namespace zorn::game {

// The scoreboard rows: refreshed every second while a page shows them.
class IScoreboard {
 public:
  virtual ~IScoreboard() = default;
  virtual void UpdateScoreboard() = 0;
  // Removes the player's row, if it has one.
  virtual void RemovePlayer(const net::Player& player) = 0;
};

// The panel shown with the kill camera: killer name and weapon.
class IKillCamPanel {
 public:
  virtual ~IKillCamPanel() = default;
  virtual void Show(const std::string& killer, int gunId) = 0;
};

// The in-room chat's sending side.
class IRoomChatSender {
 public:
  virtual ~IRoomChatSender() = default;
  virtual void SendChatMessage(const std::string& text) = 0;
};

}  // namespace zorn::game
