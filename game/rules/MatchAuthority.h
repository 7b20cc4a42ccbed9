#pragma once

// What the relay takes from whom in a match room: the lists every relay of
// the game is set up with (the embedded one of `zorn match` and `zorn
// server`), and that the clients read to drop what only the master may write.

#include <string>
#include <vector>

namespace zorn::game {

// Remote calls the relay takes from the master client only: the match state,
// the round clock, everything about the bots but the damage a player's
// client deals one, the opening and end of a kick vote, and the weapons
// put on and taken off the ground, the kits handed out and the air drops sent.
inline std::vector<std::string> MatchMasterOnlyMethods() {
  return {"RPCMatchState", "RPCSyncGame", "RpcStartTime",   "SyncBotStat",     "SyncAllBotsStats",
          "SyncAIWeapon",  "RpcFire",     "FireGrenadeRPC", "RpcReload",       "SyncTargetAI",
          "ResetTarget",   "RpcSync",     "DestroyRpc",     "RpcOpenVotation", "EndVotation",
          "SpawnGunRPC",   "TakeGunRPC",  "DisableGO",      "SyncKitCall"};
}

// Room keys only the master client writes (the lobby sets them all when it
// creates the room): the round's clock and length, the team scores and the
// room's settings and the flags' state. The relay refuses them from anyone else and the clients
// drop them.
inline std::vector<std::string> MatchMasterOnlyRoomKeys() {
  return {"RoomTime",        "TimeRoom",        "Team1Score",    "Team2Score",   "GameMode",
          "LevelName",       "CustomSceneName", "GamePerRounds", "RoomMaxKills", "AutoTeam",
          "RoomFrienlyFire", "MaxPing",         "RoomPassworld", "withbots",     "BotSkill",
          "FlagDelta",       "FlagRecon",       "Kits"};
}

// Remote calls the relay takes only when they go to the whole room through
// it: a hit sent to one client alone would kill only that client's copy (of
// a player, or of a bot).
inline std::vector<std::string> MatchRoomWideMethods() {
  return {"SyncDamage", "RpcDoDamage"};
}

}  // namespace zorn::game
