#pragma once

#include <array>
#include <string_view>

namespace zorn::game {

// Fixed English texts and format strings used directly by code, and the
// first names given to bots.
struct ks_GameTexts {
  static constexpr std::string_view TDM = "Team Death Match";
  static constexpr std::string_view FFA = "Free For All";
  static constexpr std::string_view CTF = "Capture The Flag";
  // {0} players present, {1} players needed.
  static constexpr std::string_view WaitingPlayers = "WAITING FOR PLAYERS <b>{0} OF {1}</b>";
  // {0} the leader's nickname.
  static constexpr std::string_view PlayerStart =
      "PLAYER STAR:\n<size=14><color=black>{0}</color></size>";
  static constexpr std::string_view NoOneWonName = "No One";
  static constexpr std::string_view HeadShot = "HeadShot!";
  static constexpr std::string_view KillingInAction = "KILLED IN ACTION";
  static constexpr std::string_view HeatShotBonus = "HeadShot Bonus";
  static constexpr std::string_view FireTypeAuto = "AUTO";
  static constexpr std::string_view FireTypeSemi = "SEMI";
  static constexpr std::string_view FireTypeSingle = "SINGLE";
  static constexpr std::string_view CaptureTheFlag = "Has capture Flag";
  // {0} the flag's team name.
  static constexpr std::string_view ObtainedFlag = "Obtained at the {0} flag";

  static const std::array<std::string_view, 87> RandomNames;
};

}  // namespace zorn::game
