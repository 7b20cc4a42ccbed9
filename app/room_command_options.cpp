/*
 * Ties the shared room options to the command line and turns the parsed values into match
 * settings. CLI11 keeps references to the fields and writes them while parsing, so the options
 * object must outlive the parse, and matchOptions gives the user's choices once parsing is done.
 */
#include "app/room_command_options.h"

#include <fmt/format.h>

#include "app/headless_options.h"
#include "app/navigation_cache.h"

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
  // The match is case-sensitive: "TDM" passes, "tdm" is refused.
  command.add_option("--mode", options.mode, "game mode")
      ->check(CLI::IsMember({"TDM", "FFA", "CTF", "DM"}))
      ->capture_default_str();
  command
      .add_option("--bots", options.bots,
                  "bots in the room: its seats, half per team in team modes (0: none)")
      ->check(CLI::Range(0, 64))
      ->capture_default_str();
  // The validator hands the raw text to CheckRoundSeconds; the text it returns is the error, and
  // an empty one accepts the value.
  command
      .add_option("--time", options.time,
                  "whole seconds of a round (the room's round time, 1-3600)")
      ->check(CLI::Validator([](std::string& text) { return CheckRoundSeconds(text); }, "SECONDS"))
      ->capture_default_str();
  // Both bounds are inclusive, so 0 and 1000 are accepted.
  command.add_option("--kills", options.kills, "the room's kill limit (0: none)")
      ->check(CLI::Range(0, 1000))
      ->capture_default_str();
  command.add_option("--seed", options.seed, "random seed")->capture_default_str();
  command.add_option(
      "--server", options.server,
      "127.0.0.1:PORT of a running `zorn server` on this machine (default: in-process)");
}

}  // namespace zorn::app
