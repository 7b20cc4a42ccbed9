/*
 * Turns a skill name into its enum value and back, and looks up the tuning numbers of a level.
 */
#include "game/bots/BotSkill.h"

namespace zorn::game {

namespace {

// SkillLevel uses the enum value as the index, so the rows must keep the order of BotSkill.
constexpr BotSkillLevel kLevels[] = {
    {0.9f, 3.8f, 1.5f, 0.85f},  // easy
    {0.35f, 2.0f, 1.3f, 1.0f},  // normal
    {0.1f, 0.55f, 2.8f, 1.1f},  // hard
};

}  // namespace

std::optional<BotSkill> ParseBotSkill(std::string_view name) {
  if (name == "easy") return BotSkill::Easy;
  if (name == "normal") return BotSkill::Normal;
  if (name == "hard") return BotSkill::Hard;
  return std::nullopt;
}

std::string_view BotSkillName(BotSkill skill) {
  switch (skill) {
    case BotSkill::Easy:
      return "easy";
    case BotSkill::Hard:
      return "hard";
    case BotSkill::Normal:
      break;
  }
  return "normal";
}

const BotSkillLevel& SkillLevel(BotSkill skill) {
  return kLevels[static_cast<int>(skill)];
}

}  // namespace zorn::game
