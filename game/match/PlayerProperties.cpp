/*
 * Turns the loosely typed property tables of players and rooms into typed scores, teams and names,
 * and writes changed totals back through the network client. The getters pass through the Read
 * functions or Typed, where a missing or wrong-typed value becomes a default. The Post functions
 * share AddToLocal, which reads the old total, adds to it and sends the sum. Team names and
 * colours come from the game data instead, and the chosen class from the world's key-value store.
 * Calls that need a client, a store or a local player do nothing or return a default when there is
 * none.
 */
#include "game/match/PlayerProperties.h"

#include <fmt/format.h>

#include <set>
#include <string>

#include "game/config/ConfigWorld.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_GameTexts.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"

namespace zorn::game {

using net::Hashtable;
using net::Value;

namespace {

// The wrong-typed values a world has already reported: they are read every
// frame, and one line says it.
struct ReportedProperties {
  std::set<std::string> seen;
};

// Answers true the first time a key and value pair turns up in the current world. The set holds
// entries such as "Team=5", and insert reports whether the entry was new, so a second bad value
// under the same key is still logged once. With no current world there is nowhere to remember it,
// and the answer is true each time.
bool FirstReport(std::string_view key, const std::string& value) {
  engine::World* world = engine::World::current();
  if (world == nullptr) return true;
  return world->local<ReportedProperties>().seen.insert(fmt::format("{}={}", key, value)).second;
}

// Missing keys read silently as the default; a present key of another type
// is a fault of whoever wrote it, logged once per key and value.
template <class T>
const T* Typed(const Hashtable& table, std::string_view key, std::string_view expected) {
  // A null result covers a missing key, a null value and a wrong type alike, so callers can't tell
  // them apart. The pointer leads to the held value, not to a copy: use it at once and don't keep
  // it past a change of the table.
  const Value* value = table.find(key);
  if (value == nullptr || value->isNull()) return nullptr;
  const T* held = value->as<T>();
  if (held == nullptr) {
    const std::string text = net::toString(*value);
    if (FirstReport(key, text))
      engine::Log::error("Custom property \"{}\" is not {} ({}); read as the default", key,
                         expected, text);
  }
  return held;
}

void AddToLocal(const net::Player& player, std::string_view key, int amount) {
  net::NetworkClient* client = ks_NexoHelper::CurrentClient();
  if (client == nullptr) return;
  // The property stores a total, not a step: with 4 stored and an amount of 1, the value sent is
  // 5. A missing key counts as 0, so the first post creates the entry.
  const int sum = PlayerProperties::ReadInt(player.customProperties, key) + amount;
  client->setPlayerProperties(player.actorNumber, Hashtable{{std::string(key), Value(sum)}});
}

}  // namespace

int PlayerProperties::ReadInt(const Hashtable& table, std::string_view key, int fallback) {
  const std::int32_t* held = Typed<std::int32_t>(table, key, "an int");
  return held != nullptr ? *held : fallback;
}

float PlayerProperties::ReadFloat(const Hashtable& table, std::string_view key, float fallback) {
  const float* held = Typed<float>(table, key, "a float");
  return held != nullptr ? *held : fallback;
}

bool PlayerProperties::ReadBool(const Hashtable& table, std::string_view key, bool fallback) {
  const bool* held = Typed<bool>(table, key, "a bool");
  return held != nullptr ? *held : fallback;
}

std::optional<std::string> PlayerProperties::ReadString(const Hashtable& table,
                                                        std::string_view key) {
  const std::string* held = Typed<std::string>(table, key, "a string");
  if (held == nullptr) return std::nullopt;
  // Copies the text, so the result outlives the table entry. A text that is present but empty
  // still counts as a value; only a missing, null or wrong-typed one gives nullopt.
  return *held;
}

int PlayerProperties::GetPlayerScore(const net::Player& player) {
  return ReadInt(player.customProperties, PropertiesKeys::ScoreKey);
}

int PlayerProperties::GetKills(const net::Player& p) {
  return ReadInt(p.customProperties, PropertiesKeys::KillsKey);
}

int PlayerProperties::GetDeaths(const net::Player& p) {
  return ReadInt(p.customProperties, PropertiesKeys::DeathsKey);
}

void PlayerProperties::PostScore(const net::Player& player, int ScoreToAdd) {
  AddToLocal(player, PropertiesKeys::ScoreKey, ScoreToAdd);
}

void PlayerProperties::PostKill(const net::Player& p, int kills) {
  AddToLocal(p, PropertiesKeys::KillsKey, kills);
}

void PlayerProperties::PostDeaths(const net::Player& p, int deaths) {
  AddToLocal(p, PropertiesKeys::DeathsKey, deaths);
}

int PlayerProperties::GetRoomScore(const net::Room& room, Team team) {
  if (team == Team::Delta) return ReadInt(room.customProperties, PropertiesKeys::Team1Score);
  if (team == Team::Recon) return ReadInt(room.customProperties, PropertiesKeys::Team2Score);
  return 0;
}

// Sends the new total rather than an increment: a Delta score of 2 in r is written as 3. The old
// score is read from r while the write goes through the client, so r has to be the client's
// current room.
void PlayerProperties::SetTeamScore(const net::Room& r, Team t) {
  net::NetworkClient* client = ks_NexoHelper::CurrentClient();
  if (client == nullptr) return;
  const std::string_view key =
      t == Team::Delta ? PropertiesKeys::Team1Score : PropertiesKeys::Team2Score;
  client->setRoomProperties(Hashtable{{std::string(key), Value(GetRoomScore(r, t) + 1)}});
}

Team PlayerProperties::GetPlayerTeam(const net::Player& p) {
  // Read in place: this runs for every player in scoreboards and hit checks.
  const std::string* team =
      Typed<std::string>(p.customProperties, PropertiesKeys::TeamKey, "a string");
  if (team == nullptr) return Team::None;
  // The match is exact and case-sensitive: "recon" would read as None. Whatever writes the team
  // property has to use these same spellings.
  if (*team == "Recon") return Team::Recon;
  if (*team == "Delta") return Team::Delta;
  if (*team == "All") return Team::All;
  return Team::None;
}

std::string PlayerProperties::GetTeamName(Team t) {
  const ks_GameData* data = ks_GameData::Instance();
  // Built on each call so that the reference below has something to bind to when no instance
  // exists; it must live as long as that reference. The name is returned by value, so nothing
  // points into it afterwards.
  const ks_GameData defaults;
  const ks_GameData& names = data != nullptr ? *data : defaults;
  if (t == Team::Recon) return names.Team2Name;
  if (t == Team::Delta) return names.Team1Name;
  return "Global";
}

Color PlayerProperties::GetTeamColor(Team t) {
  const ks_GameData* data = ks_GameData::Instance();
  const ks_GameData defaults;
  const ks_GameData& colors = data != nullptr ? *data : defaults;
  // Pairs Recon with the second set of settings and Delta with the first, as the names and the
  // room scores do; keep the three in step.
  if (t == Team::Recon) return colors.Team2Color;
  if (t == Team::Delta) return colors.Team1Color;
  return Color::white();
}

void PlayerProperties::SavePlayerClass(PlayerClass pc) {
  if (engine::KeyValueStore* store = WorldStore("PlayerProperties::SavePlayerClass"))
    store->setInt(PropertiesKeys::PlayerClassKey(), static_cast<int>(pc));
}

PlayerClass PlayerProperties::GetSavePlayerClass(PlayerClass) {
  const engine::KeyValueStore* store = WorldStore("PlayerProperties::GetSavePlayerClass");
  const int stored = store != nullptr ? store->getInt(PropertiesKeys::PlayerClassKey(), 0) : 0;
  // The range is checked before the cast because the store can hold any number: 2 gives Support,
  // while 7 or -1 gives Assault. A new class numbered 4 would be saved but read back as Assault
  // until this bound is raised.
  return stored >= 1 && stored <= 3 ? static_cast<PlayerClass>(stored) : PlayerClass::Assault;
}

std::string PlayerProperties::NickNameAndRole(const net::Player& p) {
  const std::optional<std::string> role = ReadString(p.customProperties, PropertiesKeys::UserRole);
  if (!role) return p.nickName;
  // The numbered placeholders swap the arguments: nickname "Ann" with role "Host" gives
  // "<b>Host</b> Ann".
  return fmt::format("<b>{1}</b> {0}", p.nickName, *role);
}

std::string PlayerProperties::GetName(GameMode mode) {
  switch (mode) {
    case GameMode::TDM:
      return std::string(ks_GameTexts::TDM);
    case GameMode::FFA:
      return std::string(ks_GameTexts::FFA);
    case GameMode::CTF:
      return std::string(ks_GameTexts::CTF);
    case GameMode::DM:
      // DM has no long text here and leaves the switch for the short mode name below.
      break;
  }
  return std::string(GameModeName(mode));
}

bool PlayerProperties::isTeamMate(const net::Player& p) {
  const net::NetworkClient* client = ks_NexoHelper::CurrentClient();
  const net::Player* local = client != nullptr ? client->localPlayer() : nullptr;
  // False when there is no client or no local player yet, so nobody counts as a team mate before
  // joining.
  return local != nullptr && GetPlayerTeam(p) == GetPlayerTeam(*local);
}

std::vector<const net::Player*> PlayerProperties::GetPlayersInTeam(
    const std::vector<const net::Player*>&, Team team) {
  std::vector<const net::Player*> found;
  const net::NetworkClient* client = ks_NexoHelper::CurrentClient();
  if (client == nullptr) return found;
  // Walks the client's own player list, not the list passed in. The pointers returned are borrowed
  // from the client, so use them promptly rather than storing them.
  for (const net::Player* player : client->players()) {
    if (GetPlayerTeam(*player) == team) found.push_back(player);
  }
  return found;
}

}  // namespace zorn::game
