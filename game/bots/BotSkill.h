#pragma once

// How well the bots of a room play: the room property "BotSkill" ("easy",
// "normal", "hard"; the lobby writes it with the others when it creates the
// room, absent reads as normal). A level sets how long a bot takes to open
// fire on a target it just took, how far its aim strays (an angle, so the
// miss grows with the range; more while it moves) and how fast it moves.

#include <optional>
#include <string_view>

namespace zorn::game {

enum class BotSkill { Easy = 0, Normal = 1, Hard = 2 };

inline constexpr std::string_view kBotSkillKey = "BotSkill";

struct BotSkillLevel {
  float ReactionTime = 0.0f;     // [s] from taking a target to the first shot at it
  float AimError = 0.0f;         // [deg] spread of the aim at a standing bot
  float MovingAimFactor = 1.0f;  // the spread while the bot moves
  float SpeedFactor = 1.0f;      // of the template's walking speed
};

std::optional<BotSkill> ParseBotSkill(std::string_view name);
std::string_view BotSkillName(BotSkill skill);
const BotSkillLevel& SkillLevel(BotSkill skill);

}  // namespace zorn::game
