/*
 * Turns the match's options into a lobby room choice and starts a create or a join through the
 * lobby. EnterMatchRoom tries an automatic match first, then creation, then a join by name. A
 * false result means that nothing was started, so the caller can try again later.
 */
#include "app/headless_lobby.h"

#include "game/bots/BotSkill.h"
#include "game/lobby/ks_Lobby.h"

namespace zorn::app {

game::LobbyRoomChoice MatchRoomChoice(const HeadlessMatchOptions& options,
                                      const game::ks_GameData::SceneInfo& scene) {
  game::LobbyRoomChoice choice;
  choice.name = options.roomName;
  choice.scene = scene;
  choice.mode = options.mode;
  choice.roundSeconds = options.roundSeconds;
  choice.maxKills = options.maxKills;
  choice.perRounds = !options.oneMatch;
  choice.autoTeam = options.autoTeam;
  choice.withBots = options.bots > 0;
  // The bot manager makes as many bots as the room has seats.
  choice.maxPlayers = options.bots > 0 ? options.bots : 32;
  choice.maxPing = 500;
  if (!options.botSkill.empty())
    choice.extraProperties.set(std::string(game::kBotSkillKey), net::Value(options.botSkill));
  return choice;
}

bool EnterMatchRoom(game::ks_Lobby& lobby, const HeadlessMatchOptions& options, bool creator) {
  // A joinRoom that is set but empty takes this path, even for the creator; with CreateIfNoMatch
  // off, the lobby is told not to make a room of its own.
  if (options.joinRoom && options.joinRoom->empty()) {
    lobby.CreateIfNoMatch = false;
    lobby.SeekingTime = 0.0f;
    lobby.AutoMatch();
    return true;
  }
  const std::string& name = options.joinRoom ? *options.joinRoom : options.roomName;
  // A given joinRoom turns the creator into a joiner.
  if (creator && !options.joinRoom) {
    const game::ks_GameData* data = game::ks_GameData::Instance();
    if (data == nullptr) return false;
    for (const auto& scene : data->AllScenes) {
      if (scene.RealSceneName != options.map) continue;
      lobby.CreateRoom(MatchRoomChoice(options, scene));
      return true;
    }
    return false;
  }
  const net::RoomInfo* listed = lobby.FindListedRoom(name);
  if (listed == nullptr) return false;
  lobby.JoinListedRoom(*listed);
  return true;
}

}  // namespace zorn::app
