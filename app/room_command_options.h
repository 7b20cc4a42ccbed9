#pragma once

// The room options `zorn match` and `zorn play` share: the room a client
// creates (map, mode, bots, round time, kill limit), the seed, and the relay;
// and the room itself as the first client creates it from a match's settings.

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

// The room of a match on the map `scene` (unnamed): the keys the lobby
// writes, listed to the room list in its order, and as many seats as bots
// when there are bots (the bot manager makes one per seat).
net::RoomOptions MatchRoomOptions(const HeadlessMatchOptions& options,
                                  const game::ks_GameData::SceneInfo& scene);

}  // namespace zorn::app
