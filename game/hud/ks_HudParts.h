#pragma once

// What the HUD controller asks of the scene pieces built beside it (room
// menu, scoreboard, kill-camera panel, weapon pick-up, session object, room
// chat). Each piece implements its interface on its own component; the
// controller finds it in the scene by type and skips the step when absent.

#include <string>

#include "game/core/ks_NexoHelper.h"
#include "game/match/MatchTypes.h"

namespace zorn::net {
struct Player;
}

namespace zorn::game {

// How a match goes on after a round: restart, or one round and the results.
enum class RoundStyle { Rounds = 0, OneMacht = 1 };

// The room menu as the HUD's buttons see it.
class ks_IRoomMenuActions {
 public:
  virtual ~ks_IRoomMenuActions() = default;
  // The local player has spawned in this round: the match is being played.
  virtual bool isPlaying() const = 0;
  // The room assigns teams by itself.
  virtual bool isAutoTeam() const = 0;
  virtual void JoinTeam(Team team) = 0;
  virtual void SetSpectatorMode(bool active) = 0;
  virtual void Suicide() = 0;
  // Keeps `playerClass` as the current class and applies it.
  virtual void ChangeClass(PlayerClass playerClass) = 0;
};

// The scoreboard rows: refreshed every second while a page shows them.
class ks_IScoreboard {
 public:
  virtual ~ks_IScoreboard() = default;
  virtual void UpdateScoreboard() = 0;
  // Removes the player's row, if it has one.
  virtual void RemovePlayer(const net::Player& player) = 0;
};

// The panel shown with the kill camera: killer name and weapon.
class ks_IKillCamPanel {
 public:
  virtual ~ks_IKillCamPanel() = default;
  virtual void Show(const std::string& killer, int gunId) = 0;
};

// A weapon lying on the ground that the local player stands at.
class ks_IWeaponPickUp {
 public:
  virtual ~ks_IWeaponPickUp() = default;
  virtual void PickUp() = 0;
};

// The session object that outlives the match scene and tells the lobby why
// the player came back.
class ks_ISessionNotices {
 public:
  virtual ~ks_ISessionNotices() = default;
  virtual void SetPingKick() = 0;
};

// The in-room chat's sending side.
class ks_IRoomChatSender {
 public:
  virtual ~ks_IRoomChatSender() = default;
  virtual void SendChatMessage(const std::string& text) = 0;
};

}  // namespace zorn::game
