#pragma once

// The bot manager's statistics as the pieces above it see them: the HUD's
// scoreboard reads the records, the bots keep them and drop a departed bot's
// row. Here, below both, so the bots never reach into the HUD.

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/ks_NexoHelper.h"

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

class IBotStatistics {
 public:
  virtual ~IBotStatistics() = default;
  // The room plays with bots and they are up.
  virtual bool isBotsActive() const = 0;
  virtual const std::vector<BotsStats>& BotsStatistics() const = 0;
};

// The scoreboard as the bot manager sees it.
class BotScoreboardRows {
 public:
  virtual ~BotScoreboardRows() = default;
  // Removes the bot's row, if it has one.
  virtual void RemoveUIBot(const std::string& name) = 0;
};

}  // namespace zorn::game
