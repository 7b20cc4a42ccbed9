/*
 * Keeps this client's copy of the room's mode, team scores and kill limit, and finishes the round
 * when the limit is reached. On awake it resets the shared properties, reads the room and passes
 * what it finds to the HUD, the menu and the timer. From then on, changed room or player
 * properties lead to CheckScore, which ends the round through ks_RoundTime. The two team scores
 * are copied from the room and not counted here, but in DM the summed kills are worked out afresh
 * whenever a score is asked for.
 */
#include "game/match/ks_RoomSettings.h"

#include <fmt/format.h>

#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/match/MatchEnd.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_RoomMenu.h"
#include "game/match/ks_RoundTime.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"

namespace zorn::game {

using engine::Ref;
using net::Value;

Ref<ks_RoomSettings> ks_RoomSettings::Instance() {
  return SceneInstance<ks_RoomSettings>::Get();
}

// May run more than once: the menu and the timer are kept once found, while the HUD and the bot
// manager are looked up again. A component on the same object is preferred to the scene's
// instance.
void ks_RoomSettings::FindParts() {
  if (!RoomMenu) RoomMenu = getComponent<ks_RoomMenu>();
  if (!RoomMenu) RoomMenu = ks_RoomMenu::Instance();
  if (!TimeManager) TimeManager = getComponent<ks_RoundTime>();
  if (!TimeManager) TimeManager = ks_RoundTime::Instance();
  UIReferences.find(world(), true);
  AIMananger.find(world(), true);
  GameData = ks_GameData::Instance();
}

// ---------------------------------------------------------------- lifecycle

void ks_RoomSettings::awake() {
  engine::World::Scope scope(world());
  if (!isRoomReady()) return;
  Managed<ks_RoomSettings>::awake();
  // The parts come first because GetRoomInfo writes straight into the HUD, the menu and the timer,
  // and skips whichever is missing.
  FindParts();
  ResetRoom();
  GetRoomInfo();
}

// The HUD canvas and the bot manager may be built after the match object.
void ks_RoomSettings::start() {
  if (!isRegister) return;
  // A HUD found in awake was already set up by GetRoomInfo; one that turns up here still lacks its
  // scores and panels. The panel choice per mode is therefore repeated below, and the two switches
  // have to agree.
  const bool hadHud = static_cast<bool>(UIReferences);
  FindParts();
  if (!hadHud && UIReferences != nullptr) {
    ShowTeamScores();
    switch (m_GameMode) {
      case GameMode::TDM:
      case GameMode::CTF:
      case GameMode::DM:
        UIReferences->SetScorePanels(true, false, true);
        break;
      case GameMode::FFA:
        UIReferences->SetScorePanels(false, true, true);
        break;
      default:
        UIReferences->SetScorePanels(false, false, false);
        break;
    }
  }
}

// Enable and disable leave the tick registration to creation: without a room
// the settings never tick.
void ks_RoomSettings::onEnable() {
  // The flag keeps a second enable from subscribing twice, which would run each handler twice per
  // change.
  if (subscribed_) return;
  ks_NexoCallbacks::Of(world()).RoomPropertiesUpdate.Subscribe(
      this, &ks_RoomSettings::OnNexoCustomRoomPropertiesChanged);
  ks_NexoCallbacks::Of(world()).PlayerPropertiesUpdate.Subscribe(
      this, &ks_RoomSettings::OnNexoPlayerPropertiesChanged);
  subscribed_ = true;
}

void ks_RoomSettings::onDisable() {
  if (!subscribed_) return;
  ks_NexoCallbacks::Of(world()).RoomPropertiesUpdate.Unsubscribe(
      this, &ks_RoomSettings::OnNexoCustomRoomPropertiesChanged);
  ks_NexoCallbacks::Of(world()).PlayerPropertiesUpdate.Unsubscribe(
      this, &ks_RoomSettings::OnNexoPlayerPropertiesChanged);
  subscribed_ = false;
}

void ks_RoomSettings::onDestroy() {
  // Drops the callbacks before the object goes away; if it was already disabled, subscribed_ makes
  // this call do nothing.
  onDisable();
  Managed<ks_RoomSettings>::onDestroy();
  SceneInstance<ks_RoomSettings>::Release(*this);
}

// ---------------------------------------------------------------- room

void ks_RoomSettings::ResetRoom() {
  net::NetworkClient* client = Client();
  if (client == nullptr || !client->inRoom()) return;
  // The team scores belong to the whole room, so one client writes them. Each client then resets
  // its own player properties below.
  if (client->isMasterClient())
    client->setRoomProperties(net::Hashtable{{std::string(PropertiesKeys::Team1Score), Value(0)},
                                             {std::string(PropertiesKeys::Team2Score), Value(0)}});
  const ks_GameData* data = ks_GameData::Instance();
  // ks_RoundTime::FinishGame runs this again for every new round. The kills must go back to 0
  // along with the team scores, since FFA and DM measure the limit by kills.
  client->setLocalPlayerProperties(net::Hashtable{
      {std::string(PropertiesKeys::TeamKey), Value(std::string(TeamName(Team::None)))},
      {std::string(PropertiesKeys::KillsKey), Value(0)},
      {std::string(PropertiesKeys::DeathsKey), Value(0)},
      {std::string(PropertiesKeys::ScoreKey), Value(0)},
      {std::string(PropertiesKeys::UserRole), Value(data != nullptr ? data->RolePrefix() : "")}});
}

void ks_RoomSettings::GetRoomInfo() {
  net::NetworkClient* client = Client();
  if (client == nullptr || client->currentRoom() == nullptr) return;
  const net::Hashtable& room = client->currentRoom()->customProperties;
  m_GameMode = GetGameMode();
  IRoomHud* hud = UIReferences.get();
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  switch (m_GameMode) {
    case GameMode::TDM:
      if (hud != nullptr) hud->SetScorePanels(true, false, true);
      if (manager) manager->SetGameState(MatchState::Starting);
      break;
    case GameMode::FFA:
      if (hud != nullptr) hud->SetScorePanels(false, true, true);
      if (manager) manager->SetGameState(MatchState::Starting);
      break;
    case GameMode::CTF:
      if (hud != nullptr) hud->SetScorePanels(true, false, true);
      if (manager) manager->WaitForPlayers(2);
      break;
    case GameMode::DM:
      // Kills decide a DM round: its team scores are on show as in TDM.
      if (hud != nullptr) hud->SetScorePanels(true, false, true);
      break;
    default:
      if (hud != nullptr) hud->SetScorePanels(false, false, false);
      break;
  }
  // 1 selects the single match with a results screen; any other number means endless rounds.
  const int style = PlayerProperties::ReadInt(room, PropertiesKeys::RoomRoundKey);
  if (TimeManager)
    TimeManager->m_RoundStyle = style == 1 ? RoundStyle::OneMacht : RoundStyle::Rounds;
  if (RoomMenu)
    RoomMenu->AutoTeamSelection =
        PlayerProperties::ReadBool(room, PropertiesKeys::TeamSelectionKey);
  MaxKills = PlayerProperties::ReadInt(room, PropertiesKeys::RoomMaxKills);
  // A late joiner comes into a round under way: its scores decide the winner
  // and the bonus as much as the next change would.
  Team_1_Score = PlayerProperties::GetRoomScore(*client->currentRoom(), Team::Delta);
  Team_2_Score = PlayerProperties::GetRoomScore(*client->currentRoom(), Team::Recon);
  ShowTeamScores();
}

void ks_RoomSettings::ShowTeamScores() {
  if (UIReferences) UIReferences->SetTeamScores(TeamScore(Team::Delta), TeamScore(Team::Recon));
}

void ks_RoomSettings::OnUpdate() {
  if (m_GameMode != GameMode::FFA || !UIReferences || !RoomMenu) return;
  // The label changes with the leader only; no text is built per frame.
  if (shownStar_ && *shownStar_ == RoomMenu->PlayerStar) return;
  // shownStar_ starts without a value, so the first pass writes the label even while PlayerStar is
  // still empty.
  shownStar_ = RoomMenu->PlayerStar;
  UIReferences->SetOneTeamScoreText(
      fmt::format(fmt::runtime(ks_GameTexts::PlayerStart), RoomMenu->PlayerStar));
}

// ---------------------------------------------------------------- kill limit

int ks_RoomSettings::TeamKills(Team team) const {
  // Adds up the kills of the players whose team property matches, then those of the team's bots.
  // Players with 7 and 5 kills and bots with 4 give 16.
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->inRoom()) return 0;
  int kills = 0;
  for (const net::Player* player : client->players())
    if (PlayerProperties::GetPlayerTeam(*player) == team)
      kills += PlayerProperties::GetKills(*player);
  if (AIMananger && AIMananger->HasActiveBots()) kills += AIMananger->TeamBotKills(team);
  return kills;
}

int ks_RoomSettings::TeamScore(Team team) const {
  // Any team other than Delta reads the Recon score, so callers should pass one of these two.
  const int room = team == Team::Delta ? Team_1_Score : Team_2_Score;
  // Kills feed the team scores only in TDM; a DM team is measured by its kills.
  if (m_GameMode == GameMode::DM) return std::max(room, TeamKills(team));
  return room;
}

// Relies on CheckScore having ruled out a MaxKills below 1: with a limit of 0, a bot without a
// kill would already count as having reached it.
bool ks_RoomSettings::BotReachedLimit() const {
  return AIMananger && AIMananger->HasActiveBots() && AIMananger->TopBotKills() >= MaxKills;
}

void ks_RoomSettings::Finish() {
  // The timer may not have existed when the parts were last looked up, so one more search is made
  // before giving up on the finish.
  if (!TimeManager) FindParts();
  if (TimeManager) TimeManager->FinishRound();
}

void ks_RoomSettings::CheckScore() {
  // A DM team's score is its kills, bots' included: shown as they change.
  if (m_GameMode == GameMode::DM) ShowTeamScores();
  // Without this return a limit of 0 would be met by scores of 0, and the round would end at the
  // first check.
  if (MaxKills < 1) return;
  if (m_GameMode == GameMode::FFA) {
    if (RoomMenu) {
      // GetPlayerStar reads the head of the sorted list, so the list has to be sorted again first
      // or the kill just made might not count.
      RoomMenu->SortPlayers();
      const net::Player* star = RoomMenu->GetPlayerStar();
      if (star != nullptr && PlayerProperties::GetKills(*star) >= MaxKills) {
        Finish();
        return;
      }
    }
    // Bots are not in the menu's player list, so the best bot is held against the limit
    // separately.
    if (BotReachedLimit()) Finish();
    return;
  }
  // With a limit of 50 in DM, a room score of 0 and 50 summed kills, TeamScore gives 50 and the
  // round ends. In TDM and CTF the room's score alone decides.
  if (TeamScore(Team::Delta) >= MaxKills) Finish();
  if (TeamScore(Team::Recon) >= MaxKills) Finish();
}

// The same rules as the round's end: a free-for-all tie has no winner.
std::string ks_RoomSettings::GetWinnerName() {
  // Stands in when no game data was found; it is a local so that the reference below stays valid
  // until the winner is worked out.
  const ks_GameData defaults;
  const ks_GameData& data = GameData != nullptr ? *GameData : defaults;
  return MatchEnd::GetWinner(ks_RoundTime::RoundState(*this), data).Name;
}

void ks_RoomSettings::OnNexoCustomRoomPropertiesChanged(const net::Hashtable& changed) {
  // The change only tells which score moved; the value itself is read from the room.
  const bool team1 = changed.find(PropertiesKeys::Team1Score) != nullptr;
  const bool team2 = changed.find(PropertiesKeys::Team2Score) != nullptr;
  if (!team1 && !team2) return;
  // Instance lookups go by the current world, and Finish may need them to find the timer, so this
  // component's world is made current first.
  engine::World::Scope scope(world());
  const net::NetworkClient* client = Client();
  if (client == nullptr || client->currentRoom() == nullptr) return;
  const net::Room& room = *client->currentRoom();
  if (team1) Team_1_Score = PlayerProperties::GetRoomScore(room, Team::Delta);
  if (team2) Team_2_Score = PlayerProperties::GetRoomScore(room, Team::Recon);
  // In DM CheckScore shows the scores itself, so showing them here too would do it twice.
  if (m_GameMode != GameMode::DM) ShowTeamScores();
  CheckScore();
}

// In FFA and DM the kills do not move the team scores, so a kill is checked
// here or the limit would never end the round.
void ks_RoomSettings::OnNexoPlayerPropertiesChanged(const net::Player&,
                                                    const net::Hashtable& changed) {
  if (m_GameMode != GameMode::FFA && m_GameMode != GameMode::DM) return;
  if (changed.find(PropertiesKeys::KillsKey) == nullptr) return;
  engine::World::Scope scope(world());
  // Kills that arrive after the round has finished must not finish it again.
  if (RoomMenu && RoomMenu->isFinish) return;
  CheckScore();
}

}  // namespace zorn::game
