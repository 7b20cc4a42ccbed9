#pragma once

// What the match manager asks of the scene pieces built beside it (character
// selector, room menu, round timer, HUD, in-room chat). Each piece implements
// its interface on its own component; the manager finds it in the scene by
// type and skips the step when the piece is absent.

#include <string>

#include "game/core/ks_NexoHelper.h"

namespace zorn::game {

// A character the player can spawn as: Prefab names its player template.
struct ks_PlayerSelectorInfo {
  std::string Name;
  std::string Preview;
  std::string Prefab;
};

class ks_ICharacterSelector {
 public:
  virtual ~ks_ICharacterSelector() = default;
  virtual bool IsSelected() const = 0;
  virtual bool isChangeOfTeam() const = 0;
  // Shows the cards for the team; the choice ends in SpawnSelectedPlayer.
  virtual void OpenSelection(Team team) = 0;
  // Spawns again with the character already chosen.
  virtual void SpawnSelected() = 0;
};

class ks_IRoomMenu {
 public:
  virtual ~ks_IRoomMenu() = default;
  virtual bool isSpectatorMode() const = 0;
  virtual void SetWaitForSpectator(bool wait) = 0;
};

class ks_IRoundTimer {
 public:
  virtual ~ks_IRoundTimer() = default;
  virtual bool isInitialized() const = 0;
  virtual void Init() = 0;
  virtual void GetTime(bool resetReference) = 0;
};

class ks_IMatchHud {
 public:
  virtual ~ks_IMatchHud() = default;
  virtual void SetWaitingPlayersText(const std::string& text, bool show) = 0;
  virtual void FinalFade(bool fadeIn, bool goToLobby, float delay) = 0;
  virtual void ShowCrosshair(bool show) = 0;
};

class ks_IRoomChat {
 public:
  virtual ~ks_IRoomChat() = default;
  virtual void Refresh() = 0;
  virtual void AddLocalLine(const std::string& line) = 0;
};

}  // namespace zorn::game
