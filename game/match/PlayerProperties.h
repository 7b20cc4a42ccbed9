#pragma once

// Typed readers and writers over the custom properties of players and rooms.
// A missing key reads as 0, false, None or none. A value of another type
// reads as the default too, with one log line naming the key: the property
// tables come from the network, so a reader never trusts their types.
// Writers go through the client of the current world; each client writes
// only its own player.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/config/Color.h"
#include "game/core/ks_NexoHelper.h"
#include "game/match/MatchTypes.h"
#include "platform/net/value.h"

namespace zorn::net {
class NetworkClient;
struct Player;
struct Room;
}  // namespace zorn::net

namespace zorn::game {

struct PlayerProperties {
  // Raw typed reads of one table.
  static int ReadInt(const net::Hashtable& table, std::string_view key, int fallback = 0);
  static float ReadFloat(const net::Hashtable& table, std::string_view key, float fallback = 0.0f);
  static bool ReadBool(const net::Hashtable& table, std::string_view key, bool fallback = false);
  static std::optional<std::string> ReadString(const net::Hashtable& table, std::string_view key);

  static int GetPlayerScore(const net::Player& player);
  static int GetKills(const net::Player& p);
  static int GetDeaths(const net::Player& p);
  // Read, add, write back; only for the local player (others are refused by the client).
  static void PostScore(const net::Player& player, int ScoreToAdd);
  static void PostKill(const net::Player& p, int kills);
  static void PostDeaths(const net::Player& p, int deaths);

  // "Team1Score" for Delta, "Team2Score" for Recon, 0 for any other team.
  static int GetRoomScore(const net::Room& room, Team team);
  // Adds 1 to the team's score ("Team2Score" for every team but Delta).
  static void SetTeamScore(const net::Room& r, Team t);

  // Recon, Delta or All by the "Team" text; None for anything else or absent.
  static Team GetPlayerTeam(const net::Player& p);
  // The game data's team names; "Global" for None and All.
  static std::string GetTeamName(Team t);
  static Color GetTeamColor(Team t);

  // Persisted under PropertiesKeys::PlayerClassKey() in the current world's store.
  static void SavePlayerClass(PlayerClass pc);
  // The stored class when it is 1, 2 or 3, else Assault. The argument is ignored.
  static PlayerClass GetSavePlayerClass(PlayerClass pc = PlayerClass::Assault);

  // "<b>{role}</b> {nickname}" when the player has a "UserRole" text, else the
  // nickname. The tag is only shown; it grants nothing.
  static std::string NickNameAndRole(const net::Player& p);
  // The game texts' long names of TDM, FFA and CTF; "DM" for DM.
  static std::string GetName(GameMode mode);
  // Same team as the local player of the current world.
  static bool isTeamMate(const net::Player& p);
  // The current room's players of that team, in player-list order.
  static std::vector<const net::Player*> GetPlayersInTeam(
      const std::vector<const net::Player*>& players, Team team);
};

}  // namespace zorn::game
