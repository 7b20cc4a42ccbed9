#include "app/room_command_options.h"

#include <fmt/format.h>

#include "app/headless_options.h"
#include "app/navigation_cache.h"
#include "game/bots/ks_BotSkill.h"
#include "game/config/PropertiesKeys.h"

namespace zorn::app {

HeadlessMatchOptions RoomCommandOptions::matchOptions() const {
  HeadlessMatchOptions settings;
  settings.map = map;
  settings.mode = mode;
  settings.roundSeconds = time;
  settings.maxKills = kills;
  settings.seed = seed;
  settings.server = server;
  settings.bots = bots;
  settings.navigationCache = navigationCacheDirectory();
  settings.print = [](const std::string& line) { fmt::print("{}\n", line); };
  return settings;
}

void addRoomCommandOptions(CLI::App& command, RoomCommandOptions& options) {
  command.add_option("--map", options.map, "map scene to load")->capture_default_str();
  command.add_option("--mode", options.mode, "game mode")
      ->check(CLI::IsMember({"TDM", "FFA", "CTF", "DM"}))
      ->capture_default_str();
  command
      .add_option("--bots", options.bots,
                  "bots in the room: its seats, half per team in team modes (0: none)")
      ->check(CLI::Range(0, 64))
      ->capture_default_str();
  command
      .add_option("--time", options.time,
                  "whole seconds of a round (the room's round time, 1-3600)")
      ->check(CLI::Validator([](std::string& text) { return CheckRoundSeconds(text); }, "SECONDS"))
      ->capture_default_str();
  command.add_option("--kills", options.kills, "the room's kill limit (0: none)")
      ->check(CLI::Range(0, 1000))
      ->capture_default_str();
  command.add_option("--seed", options.seed, "random seed")->capture_default_str();
  command.add_option(
      "--server", options.server,
      "127.0.0.1:PORT of a running `zorn server` on this machine (default: in-process)");
}

net::RoomOptions MatchRoomOptions(const HeadlessMatchOptions& options,
                                  const game::ks_GameData::SceneInfo& scene) {
  using game::PropertiesKeys;
  using net::Value;
  net::RoomOptions room;
  // The keys the lobby writes, listed to the room list in its order.
  room.properties = net::Hashtable{
      {std::string(PropertiesKeys::TimeRoomKey), Value(std::int32_t{options.roundSeconds})},
      {std::string(PropertiesKeys::GameModeKey), Value(options.mode)},
      {std::string(PropertiesKeys::SceneNameKey), Value(scene.RealSceneName)},
      {std::string(PropertiesKeys::RoomRoundKey), Value(std::int32_t{options.oneMatch ? 1 : 0})},
      {std::string(PropertiesKeys::TeamSelectionKey), Value(options.autoTeam)},
      {std::string(PropertiesKeys::CustomSceneName), Value(scene.ShowName)},
      {std::string(PropertiesKeys::RoomMaxKills), Value(std::int32_t{options.maxKills})},
      {std::string(PropertiesKeys::RoomFriendlyFire), Value(false)},
      {std::string(PropertiesKeys::MaxPing), Value(std::int32_t{500})},
      {std::string(PropertiesKeys::WithBotsKey), Value(options.bots > 0)},
  };
  if (!options.botSkill.empty())
    room.properties.set(std::string(game::kBotSkillKey), Value(options.botSkill));
  // The bot manager makes as many bots as the room has seats.
  if (options.bots > 0) room.maxPlayers = static_cast<std::uint8_t>(options.bots);
  for (const auto* key :
       {&PropertiesKeys::TimeRoomKey, &PropertiesKeys::GameModeKey, &PropertiesKeys::SceneNameKey,
        &PropertiesKeys::RoomRoundKey, &PropertiesKeys::TeamSelectionKey,
        &PropertiesKeys::CustomSceneName, &PropertiesKeys::RoomMaxKills,
        &PropertiesKeys::RoomFriendlyFire, &PropertiesKeys::MaxPing, &PropertiesKeys::WithBotsKey})
    room.lobbyProperties.emplace_back(*key);
  return room;
}

}  // namespace zorn::app
