#pragma once

// What the lobby writes when it makes a room and reads when it lists one.
// A room's listed properties are anyone's values: every read is typed and a
// wrong type reads as missing. A password goes to the relay, which checks it
// on join; it is never a property anyone can list.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/config/ks_GameData.h"
#include "platform/net/protocol.h"

namespace zorn::net {
struct RoomInfo;
}

namespace zorn::game {

// Everything a room is made with, as the lobby's options chose it.
struct LobbyRoomChoice {
  std::string name;
  ks_GameData::SceneInfo scene;
  std::string mode = "TDM";
  int roundSeconds = 600;  // [Units: s]
  int maxKills = 50;       // below 1: no kill limit
  int maxPlayers = 6;      // [Limit: 1..255]
  int maxPing = 100;       // [Units: ms] 0: no limit
  std::string password;    // empty: a public room
  bool perRounds = false;  // rounds that restart, else one match
  bool autoTeam = false;
  bool friendlyFire = false;
  bool withBots = false;  // the lobby offers bots in FFA and TDM only
  // Further room keys of the match (a bot skill), written but not listed.
  net::Hashtable extraProperties;
  bool publishUserId = true;
};

// The lobby-visible keys, in the order the room list shows them.
std::vector<std::string> LobbyListedKeys();
// The room the relay is asked to make.
net::RoomOptions MakeLobbyRoom(const LobbyRoomChoice& choice);
// Bots fill rooms of these modes only.
bool ModePlaysWithBots(std::string_view mode);

// A room's ping limit lets a client in: 0 (or none) is no limit, else the
// ping must be below it.
bool PingAllowsRoom(int ping, int maxPing);

// One entry of the room list, ready to show.
struct ListedRoom {
  std::string name;
  std::string mapName;
  std::string gameMode;
  std::string players;   // "3/8"
  std::string maxKills;  // "50 Kills"
  std::string maxPing;   // "100 ms"
  int maxPingMs = 0;
  bool isPrivate = false;
  bool isFull = false;
  bool isOpen = true;
};
ListedRoom ReadListedRoom(const net::RoomInfo& room);

// The first room of the list an automatic match may join: open, public, not
// full and within its ping limit; none when there is no such room.
std::optional<std::string> PickAutoMatchRoom(const std::vector<net::RoomInfo>& rooms, int ping);

// Up to the first two characters (whole UTF-8 sequences) of a name.
std::string NamePrefix(std::string_view name, std::size_t characters = 2);
// A name shown in rich text shows as typed: its tags do not apply.
std::string EscapeRichText(std::string_view text);

}  // namespace zorn::game
