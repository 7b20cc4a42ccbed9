/*
 * Converts between the lobby's choices and the rooms the network lists. MakeLobbyRoom writes a
 * choice into room properties and publishes the keys from LobbyListedKeys; ReadListedRoom turns a
 * listed room back into display texts and flags, which PickAutoMatchRoom uses to find a room to
 * join. The functions keep no state between calls. Two text helpers shorten names and neutralise
 * rich text tags.
 */
#include "game/lobby/LobbyRooms.h"

#include <fmt/format.h>

#include <algorithm>

#include "game/config/PropertiesKeys.h"
#include "game/match/PlayerProperties.h"
#include "platform/net/client.h"

namespace zorn::game {

using net::Value;

// These are the same eleven keys MakeLobbyRoom fills in. A property that the room list has to read
// must appear in both places.
std::vector<std::string> LobbyListedKeys() {
  std::vector<std::string> keys;
  for (std::string_view key :
       {PropertiesKeys::TimeRoomKey, PropertiesKeys::GameModeKey, PropertiesKeys::SceneNameKey,
        PropertiesKeys::RoomRoundKey, PropertiesKeys::TeamSelectionKey,
        PropertiesKeys::CustomSceneName, PropertiesKeys::RoomMaxKills,
        PropertiesKeys::RoomFriendlyFire, PropertiesKeys::MaxPing, PropertiesKeys::RoomPassworld,
        PropertiesKeys::WithBotsKey})
    keys.emplace_back(key);
  return keys;
}

// The match is exact and case-sensitive. MakeLobbyRoom does not apply this test; it writes
// withBots as given.
bool ModePlaysWithBots(std::string_view mode) {
  return mode == "FFA" || mode == "TDM";
}

net::RoomOptions MakeLobbyRoom(const LobbyRoomChoice& choice) {
  net::RoomOptions room;
  room.name = choice.name;
  // Clamped before the cast because the field holds one byte: 300 becomes 255, where a bare cast
  // would give 44, and 0 becomes 1.
  room.maxPlayers = static_cast<std::uint8_t>(std::clamp(choice.maxPlayers, 1, 255));
  room.isOpen = true;
  room.isVisible = true;
  room.cleanupOnLeave = true;
  room.publishUserId = choice.publishUserId;
  // RoundStyle: Rounds = 0, OneMacht = 1.
  const std::int32_t roundStyle = choice.perRounds ? 0 : 1;
  room.properties = net::Hashtable{
      {std::string(PropertiesKeys::TimeRoomKey), Value(std::int32_t{choice.roundSeconds})},
      {std::string(PropertiesKeys::GameModeKey), Value(choice.mode)},
      {std::string(PropertiesKeys::SceneNameKey), Value(choice.scene.RealSceneName)},
      {std::string(PropertiesKeys::RoomRoundKey), Value(roundStyle)},
      {std::string(PropertiesKeys::TeamSelectionKey), Value(choice.autoTeam)},
      {std::string(PropertiesKeys::CustomSceneName), Value(choice.scene.ShowName)},
      {std::string(PropertiesKeys::RoomMaxKills), Value(std::int32_t{choice.maxKills})},
      {std::string(PropertiesKeys::RoomFriendlyFire), Value(choice.friendlyFire)},
      {std::string(PropertiesKeys::MaxPing), Value(std::int32_t{choice.maxPing})},
      // Listed, but never the password: the relay keeps that and checks it.
      {std::string(PropertiesKeys::RoomPassworld), Value(std::string())},
      {std::string(PropertiesKeys::WithBotsKey), Value(choice.withBots)},
  };
  // Applied after the standard properties, so an extra with the same key takes precedence. Extras
  // under other keys are not added to the lobby's listed keys.
  for (const auto& [key, value] : choice.extraProperties) room.properties.set(key, value);
  room.lobbyProperties = LobbyListedKeys();
  room.password = choice.password;
  return room;
}

// A limit of zero or less means no limit. Otherwise the ping must be strictly below it: with a
// limit of 100, 99 passes and 100 does not.
bool PingAllowsRoom(int ping, int maxPing) {
  return maxPing <= 0 || ping < maxPing;
}

ListedRoom ReadListedRoom(const net::RoomInfo& room) {
  const net::Hashtable& p = room.customProperties;
  ListedRoom listed;
  listed.name = room.name;
  listed.mapName = PlayerProperties::ReadString(p, PropertiesKeys::CustomSceneName).value_or("");
  listed.gameMode = PlayerProperties::ReadString(p, PropertiesKeys::GameModeKey).value_or("");
  listed.players = fmt::format("{}/{}", room.playerCount, room.maxPlayers);
  listed.maxKills =
      fmt::format("{} Kills", PlayerProperties::ReadInt(p, PropertiesKeys::RoomMaxKills));
  listed.maxPingMs = PlayerProperties::ReadInt(p, PropertiesKeys::MaxPing);
  listed.maxPing = fmt::format("{} ms", listed.maxPingMs);
  // The relay says whether it holds a password; a listed text is only a claim.
  listed.isPrivate = room.hasPassword;
  // A maximum of 0 never counts as full, whatever the player count.
  listed.isFull = room.maxPlayers > 0 && room.playerCount >= room.maxPlayers;
  listed.isOpen = room.isOpen;
  return listed;
}

// Takes the first suitable room in list order, without comparing pings or player counts.
std::optional<std::string> PickAutoMatchRoom(const std::vector<net::RoomInfo>& rooms, int ping) {
  for (const net::RoomInfo& room : rooms) {
    const ListedRoom listed = ReadListedRoom(room);
    if (!listed.isOpen || listed.isPrivate || listed.isFull) continue;
    if (!PingAllowsRoom(ping, listed.maxPingMs)) continue;
    return room.name;
  }
  return std::nullopt;
}

// Counts UTF-8 code points and not bytes, so a character is never cut in half. For "aéb" and 2
// characters, end goes to 1, then to 2 and past the continuation byte to 3, giving "aé". A shorter
// name comes back whole.
std::string NamePrefix(std::string_view name, std::size_t characters) {
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < characters && end < name.size(); ++taken) {
    ++end;
    // Continuation bytes belong to the character begun before them.
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(name.substr(0, end));
}

std::string EscapeRichText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    escaped += c;
    // A zero-width space after '<' keeps the bracket and breaks any tag.
    if (c == '<') escaped += "\u200B";
  }
  return escaped;
}

}  // namespace zorn::game
