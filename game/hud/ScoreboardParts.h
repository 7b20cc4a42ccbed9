#pragma once

// What the scoreboard asks of pieces built elsewhere: the HUD's row pop-up
// and the room's kick (the bot manager's statistics are in
// game/match/BotStatistics.h). Each piece implements its interface on its own
// component; the scoreboard finds it in the world by type and skips the step
// when it is absent.

#include <cstdint>

#include "game/match/MatchParts.h"

namespace zorn::net {
struct Player;
}

namespace zorn::game {

// The HUD's small pop-up over a scoreboard row (its kick-vote entry).
class IScoreboardPopUp {
 public:
  virtual ~IScoreboardPopUp() = default;
  // `player`: the row's actor number (0 none).
  virtual void OpenScoreboardPopUp(bool active, std::int32_t player) = 0;
};

}  // namespace zorn::game
