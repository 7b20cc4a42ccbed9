#pragma once

// What the scoreboard asks of pieces built elsewhere: the bot manager's
// statistics, the HUD's row pop-up and the room's kick. Each piece
// implements its interface on its own component; the scoreboard finds it
// in the world by type and skips the step when it is absent.

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "game/match/ks_MatchParts.h"

namespace zorn::net {
struct Player;
}

namespace zorn::game {

// One bot's line of the bot manager's statistics.
struct BotsStats {
  std::string Name;
  int Kills = 0;
  int Deaths = 0;
  int Score = 0;
  game::Team Team = game::Team::None;
  std::int32_t ViewID = 0;
};

class ks_IBotStatistics {
 public:
  virtual ~ks_IBotStatistics() = default;
  // The room plays with bots and they are up.
  virtual bool isBotsActive() const = 0;
  virtual const std::vector<BotsStats>& BotsStatistics() const = 0;
};

// The HUD's small pop-up over a scoreboard row (its kick-vote entry).
class ks_IScoreboardPopUp {
 public:
  virtual ~ks_IScoreboardPopUp() = default;
  // `player`: the row's actor number (0 none).
  virtual void OpenScoreboardPopUp(bool active, std::int32_t player) = 0;
};

}  // namespace zorn::game
