#pragma once

// The room options `zorn match` and `zorn play` share: the room a client
// creates (map, mode, bots, round time, kill limit), the seed, and the relay.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

#include "app/headless_match.h"
#include "game/config/ks_GameData.h"
#include "platform/net/protocol.h"

namespace zorn::app {

struct RoomCommandOptions {
  std::string map = "arena";
  std::string mode = "TDM";
  int bots = 0;
  // [Units: s] whole seconds: the room's "TimeRoom" is an int.
  int time = 120;
  int kills = 5;
  std::uint32_t seed = 1;
  std::string server;

  // The match's settings from these, with the user's navigation cache and
  // every line of the match's account printed.
  HeadlessMatchOptions matchOptions() const;
};

// Adds --map, --mode, --bots, --time, --kills, --seed and --server; their
// defaults are the values `options` holds now.
void addRoomCommandOptions(CLI::App& command, RoomCommandOptions& options);

}  // namespace zorn::app
