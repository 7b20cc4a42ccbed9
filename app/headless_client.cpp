// One client's way through a match, a step each frame: connected, it makes
// the room (the first client) or joins it; in the room it loads the map,
// joins its team through the room menu (a host turns to the spectator view
// instead), waits for its card choice to spawn it and plays, choosing its
// team again when a new round resets the teams; out of the room it goes
// back to the main menu. The master's client also records each round's end.

#include <fmt/format.h>

#include <algorithm>

#include "app/headless_lobby.h"
#include "app/headless_match_internals.h"
#include "app/headless_player.h"
#include "app/room_command_options.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/hud/ks_UIReferences.h"
#include "game/match/MatchScene.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_RoomMenu.h"
#include "game/match/ks_RoomSettings.h"
#include "game/match/ks_RoundTime.h"

namespace zorn::app {

namespace {

// The room menu's team id: 1 Delta, 2 Recon, 0 the one team of the free-for-all.
int TeamButton(Team team) {
  return team == Team::Delta ? 1 : team == Team::Recon ? 2 : 0;
}

// A tap on the HUD's join button: the team through the room menu, and the
// menu's pages closed for play. Without a HUD, the room menu alone.
bool PressJoinButton(Team team) {
  if (Ref<game::ks_UIReferences> hud = game::ks_UIReferences::Instance()) {
    hud->JoinTeam(TeamButton(team));
    return true;
  }
  Ref<game::ks_RoomMenu> menu = game::ks_RoomMenu::Instance();
  if (menu) menu->JoinTeam(TeamButton(team));
  return static_cast<bool>(menu);
}

}  // namespace

void HeadlessMatch::Client::onConnectedToMaster() {
  if (phase == Phase::Connecting) phase = Phase::Connected;
}
void HeadlessMatch::Client::onCreatedRoom() {}
void HeadlessMatch::Client::reportNotices() {
  Ref<game::ks_Lobby> shown = lobby();
  if (!shown) return;
  if (shown != noticesOf) {
    noticesOf = shown;
    noticesSeen = 0;
  }
  for (; noticesSeen < shown->Notices.size(); ++noticesSeen) {
    const std::string& notice = shown->Notices[noticesSeen];
    match->say(fmt::format("{} is back in the lobby: {}", nickname, notice));
    lobbyNotices.push_back(notice);
  }
}
void HeadlessMatch::Client::fail(std::string why) {
  match->say(why);
  failure = std::move(why);
  phase = Phase::Failed;
}
void HeadlessMatch::Client::onCreateRoomFailed(net::ErrorCode, const std::string& message) {
  fail(fmt::format("{} could not create the room: {}", nickname, message));
}
void HeadlessMatch::Client::onJoinRoomFailed(net::ErrorCode, const std::string& message) {
  if (std::exchange(triesAfterKick, false)) {
    match->say(fmt::format("{} could not join room {} again: {}", nickname,
                           match->options_.roomName, message));
    return;
  }
  fail(fmt::format("{} could not join the room: {}", nickname, message));
}
void HeadlessMatch::Client::onJoinedRoom() {
  // The lobby loads the map the room names; nothing of the room is
  // handled until it is loaded.
  const net::Player* master = client->masterClient();
  match->say(fmt::format("{} joined room {} as actor {}{}", nickname, client->currentRoom()->name,
                         client->localPlayer()->actorNumber,
                         client->isMasterClient()
                             ? " and created it"
                             : fmt::format(", master {}", master ? master->nickName : "?")));
  phase = Phase::Loading;
}
void HeadlessMatch::Client::onLeftRoom() {
  match->say(fmt::format("{} left the room", nickname));
  leftRoomAt = match->time();
  phase = Phase::InLobby;
}
void HeadlessMatch::Client::onMasterClientSwitched(const net::Player& master) {
  if (master.actorNumber == client->localPlayer()->actorNumber)
    match->say(fmt::format("{} is now the master client", nickname));
}
void HeadlessMatch::Client::onReconnecting(const std::string& reason) {
  match->say(fmt::format("{} lost the connection ({}): reconnecting", nickname, reason));
}
void HeadlessMatch::Client::onReconnected() {
  match->say(fmt::format("{} is back in room {} as actor {}", nickname, client->currentRoom()->name,
                         client->localPlayer()->actorNumber));
}
void HeadlessMatch::Client::onDisconnected(net::DisconnectCause cause, const std::string& reason) {
  if (!leaving) {
    failure = fmt::format("{} lost the connection: {} {}", nickname, net::toString(cause), reason);
    match->say(failure);
  }
  phase = Phase::Left;
}

void HeadlessMatch::stepClient(Client& c) {
  switch (c.phase) {
    case Client::Phase::Connected:
      if (Ref<game::ks_Lobby> lobby = c.lobby();
          lobby && c.client->inLobby() && EnterMatchRoom(*lobby, options_, c.index == 0))
        c.phase = Client::Phase::Joining;
      break;
    case Client::Phase::Joining:
      if (Ref<game::ks_Lobby> lobby = c.lobby(); lobby && lobby->LobbyMessages > 0)
        c.fail(fmt::format("{} could not get into the room: {}", c.nickname, lobby->LobbyMessage));
      break;
    case Client::Phase::Loading:
      // The manager resumes the queue as the scene wakes.
      if (c.client->isMessageQueueRunning() && c.manager()) c.phase = Client::Phase::Loaded;
      break;
    case Client::Phase::Loaded: {
      Ref<ks_GameManager> manager = c.manager();
      World::Scope scope(*c.world);
      if (c.role == Role::Host) {
        // The HUD's spectate button: no team, no spawn, the match goes on.
        if (Ref<game::ks_UIReferences> ui = game::ks_UIReferences::Instance())
          ui->SpectatorMode(true);
        say(fmt::format("{} watches the match", c.nickname));
        c.phase = Client::Phase::Watching;
        break;
      }
      // Before the spawn: the pilot of every life of this client reads them.
      HeadlessPilotSettings& pilot = c.world->local<HeadlessPilotSettings>();
      pilot.waypoints = shared_->waypoints;
      pilot.seed = options_.seed * 104729u + static_cast<std::uint32_t>(c.index);
      if (!options_.classes.empty())
        game::PlayerProperties::SavePlayerClass(
            options_.classes[static_cast<std::size_t>(c.index) % options_.classes.size()]);
      // The team through the room menu, as its join buttons do; with
      // automatic teams the menu picks one itself.
      if (!options_.autoTeam && !PressJoinButton(c.team)) manager->SpawnPlayer(c.team);
      c.selectingSince = time();
      c.phase = Client::Phase::Selecting;
      [[fallthrough]];
    }
    case Client::Phase::Selecting: {
      Ref<ks_GameManager> manager = c.manager();
      if (!manager || !manager->OurPlayer) {
        if (time() - c.selectingSince > kSelectionLimit)
          c.fail(fmt::format("{} could not spawn", c.nickname));
        break;
      }
      c.spawnedAt = manager->OurPlayer->transform().position();
      if (const net::Player* local = c.client->localPlayer())
        c.team = game::PlayerProperties::GetPlayerTeam(*local);
      say(fmt::format("{} spawned for team {} at {}", c.nickname, game::TeamName(c.team),
                      describe(manager->OurPlayer->transform().position())));
      c.phase = Client::Phase::Playing;
      break;
    }
    case Client::Phase::Playing: {
      // A new round resets the teams and removes the player: it chooses its
      // team again through the room menu.
      Ref<ks_GameManager> manager = c.manager();
      Ref<game::ks_RoundTime> timer = game::ks_RoundTime::Instance();
      const net::Player* local = c.client->localPlayer();
      if (!manager || manager->OurPlayer || manager->GameFinish || !timer || timer->isFinish ||
          local == nullptr || game::PlayerProperties::GetPlayerTeam(*local) != Team::None)
        break;
      // With automatic teams the room menu hands them out again by itself.
      if (!options_.autoTeam && !PressJoinButton(c.team)) break;
      c.selectingSince = time();
      c.phase = Client::Phase::Selecting;
      break;
    }
    case Client::Phase::InLobby:
      // Leaving fades to the main menu; without a HUD to fade, go at once.
      if (c.world->activeSceneName() != kMainMenu && time() - c.leftRoomAt > kFadeToLobby)
        c.world->loadScene(kMainMenu);
      else if (!c.triedAfterKick && std::ranges::count(c.lobbyNotices, "kicked from the room") > 0)
        c.triesAfterKick = c.triedAfterKick = c.client->joinRoom(options_.roomName);
      break;
    default:
      break;
  }
}

void HeadlessMatch::watchState(Client& c) {
  if (c.phase != Client::Phase::Playing && c.phase != Client::Phase::Loaded &&
      c.phase != Client::Phase::Selecting && c.phase != Client::Phase::Watching)
    return;
  Ref<ks_GameManager> manager = c.manager();
  if (!manager) return;
  if (c.lastState != manager->GameMatchState) {
    if (c.lastState || manager->GameMatchState != MatchState::Starting)
      say(fmt::format("{} sees the match {}", c.nickname,
                      game::MatchStateName(manager->GameMatchState)));
    c.lastState = manager->GameMatchState;
  }
  // A round's end: the master's timer finishing (later rounds keep the match
  // state, so the state alone does not tell).
  World::Scope scope(*c.world);
  Ref<game::ks_RoundTime> timer = game::ks_RoundTime::Instance();
  const bool finished = timer && timer->isFinish;
  // A process that joined another's room has no master: its first client tells the rounds.
  const bool teller = c.client->isMasterClient() || (options_.joinRoom && c.index == 0);
  if (finished && !c.roundFinished && teller) recordRound(c);
  if (finished != c.roundFinished && c.roundFinished && teller)
    say(fmt::format("round {} starts", shared_->rounds.size() + 1));
  c.roundFinished = finished;
}

void HeadlessMatch::recordRound(Client& master) {
  World::Scope scope(*master.world);
  RoundResult result;
  result.round = static_cast<int>(shared_->rounds.size()) + 1;
  result.at = time();
  const net::Room* room = master.client->currentRoom();
  Ref<game::ks_RoomSettings> settings = game::ks_RoomSettings::Instance();
  if (settings) {
    result.winner = settings->GetWinnerName();
    result.delta = settings->TeamScore(Team::Delta);
    result.recon = settings->TeamScore(Team::Recon);
  }
  for (const net::Player* player : master.client->players())
    result.leaderKills = std::max(result.leaderKills, game::PlayerProperties::GetKills(*player));
  for (const BotRow& bot : botRows(master.index))
    result.leaderKills = std::max(result.leaderKills, bot.kills);
  const int limit =
      room ? game::PlayerProperties::ReadInt(room->customProperties, PropertiesKeys::RoomMaxKills)
           : 0;
  const bool oneTeam = options_.mode == "FFA";
  result.forced = shared_->forcing;
  shared_->forcing = false;
  result.killLimit =
      !result.forced && limit > 0 &&
      (oneTeam ? result.leaderKills >= limit : std::max(result.delta, result.recon) >= limit);
  std::string scores = oneTeam
                           ? fmt::format("top {} kills", result.leaderKills)
                           : fmt::format("{} {} : {} {}", game::TeamName(Team::Delta), result.delta,
                                         result.recon, game::TeamName(Team::Recon));
  say(fmt::format("round {} over {}: winner {}; {}", result.round,
                  result.forced      ? "by force (neither the clock nor the kill limit ended it)"
                  : result.killLimit ? "on the kill limit"
                                     : "on the clock",
                  result.winner.empty() ? "no one" : result.winner, scores));
  shared_->rounds.push_back(std::move(result));
}

}  // namespace zorn::app
