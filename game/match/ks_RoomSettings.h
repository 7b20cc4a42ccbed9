#pragma once

// The room's settings as the match scene sees them: read from the room's
// custom properties at start, the local player's score properties reset (and
// the team scores, on the master client), the scoreboard panels set for the
// mode, the one-team leader label kept up to date, and the kill limit that
// finishes the round.
//
// The kill limit holds in every mode: team scores in TDM and CTF, the
// leader's kills in FFA (checked whenever a player's kills change), and in
// DM, where kills do not feed the team scores, the team's summed kills.

#include <optional>
#include <string>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/match/MatchParts.h"
#include "platform/engine/scene_part.h"
#include "platform/net/value.h"

namespace zorn::net {
struct Player;
}

namespace zorn::game {

class ks_GameData;
class ks_RoomMenu;
class ks_RoundTime;

class ks_RoomSettings : public Managed<ks_RoomSettings> {
 public:
  // The settings of the current world's scene, found and cached on first use.
  static engine::Ref<ks_RoomSettings> Instance();

  int Team_1_Score = 0;
  int Team_2_Score = 0;
  engine::Ref<ks_RoomMenu> RoomMenu;
  // The round timer beside this component; none skips the finish.
  engine::Ref<ks_RoundTime> TimeManager;
  GameMode m_GameMode = GameMode::TDM;
  engine::ScenePart<IRoomHud> UIReferences;
  // The room's "RoomMaxKills"; below 1 there is no limit.
  int MaxKills = 0;
  const ks_GameData* GameData = nullptr;
  engine::ScenePart<IBotScores> AIMananger;

  void ResetRoom();
  void GetRoomInfo();
  void CheckScore();
  std::string GetWinnerName();
  // The score a team is measured by for the limit and the winner: the room's
  // team score, in DM at least the team's summed kills.
  int TeamScore(Team team) const;

  void OnNexoCustomRoomPropertiesChanged(const net::Hashtable& changed);
  void OnNexoPlayerPropertiesChanged(const net::Player& target, const net::Hashtable& changed);

  void OnUpdate() override;
  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void FindParts();
  // The HUD's two team score texts: the scores the limit and the winner use.
  void ShowTeamScores();
  void Finish();
  // Bots are on, have records, and the best of them reached the limit.
  bool BotReachedLimit() const;
  // Kills of the room's players in the team.
  int TeamKills(Team team) const;

  bool subscribed_ = false;
  std::optional<std::string> shownStar_;
};

}  // namespace zorn::game
