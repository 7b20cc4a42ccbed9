#pragma once

// What the relay takes from whom in a match room: the lists every relay of
// the game is set up with (the embedded one of `zorn match` and `zorn
// server`), and that the clients read to drop what only the master may write.

#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "game/bots/BotCalls.h"
#include "game/config/ChatLine.h"
#include "game/hud/ks_KillFeed.h"
#include "game/match/KickVoteCalls.h"
#include "game/match/MatchCalls.h"
#include "game/player/PlayerCalls.h"
#include "game/weapons/GroundWeaponCalls.h"
#include "game/weapons/KitCalls.h"
#include "platform/net/remote_call.h"

namespace zorn::game {

// Every remote call of the match, as declared beside its component. The
// relay's lists come from their declarations; a test fails when a call
// declared in game/ is missing here.
using MatchCalls =
    std::tuple<BotDamageCall, BotHealthCall, BotWeaponCall, BotFireCall, BotGrenadeCall,
               BotReloadCall, BotTargetCall, BotResetTargetCall, BotDestroyCall, BotStatCall,
               BotStatsCall, ChatCall, KillFeedCall, KickRequestCall, OpenVotationCall,
               ReceiveVoteCall, EndVotationCall, MatchStateCall, SyncGameCall, StartTimeCall,
               FireSyncCall, FireGrenadeCall, SyncOffAmmoGrenadeCall, SetWeaponBlockedCall,
               CorrectPoseCall, SyncDamageCall, PickUpHealthCall, SyncHealthCall, ThrowGunCall,
               PickUpCall, SpawnGunCall, TakeGunCall, TakeKitCall, DisableKitCall, CallAirDropCall,
               SyncKitCall>;

// The names of the match's calls that `from` may send.
inline std::vector<std::string> MatchMethodsFrom(net::CallFrom from) {
  std::vector<std::string> names;
  std::apply(
      [&](const auto&... call) {
        auto add = [&](const auto& one) {
          using Call = std::remove_cvref_t<decltype(one)>;
          if (Call::from == from) names.emplace_back(Call::name);
        };
        (add(call), ...);
      },
      MatchCalls{});
  return names;
}

// Remote calls the relay takes from the master client only: the match state,
// the round clock, everything about the bots but the damage a player's
// client deals one, the opening and end of a kick vote, and the weapons
// put on and taken off the ground, the kits handed out and the air drops sent.
inline std::vector<std::string> MatchMasterOnlyMethods() {
  return MatchMethodsFrom(net::CallFrom::Master);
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
