#pragma once

// The options of `zorn match`, which `zorn replay` reads back from a record.

#include <optional>
#include <string>

#include "app/room_command_options.h"

namespace zorn::app {

struct MatchRecord;

struct MatchOptions : RoomCommandOptions {
  int players = 4;
  // Whether --players was given: with bots and without it, a host watches
  // and no human plays.
  bool playersGiven = false;
  int rounds = 1;
  bool autoTeam = false;
  bool realtime = false;
  std::string botSkill;
  bool botReport = false;
  double kickVote = -1.0;
  // --join given: the room to join (empty: an automatic match).
  std::optional<std::string> join;
  // Where the match is recorded; empty: not recorded.
  std::string record;
};

// Plays the match and prints its account; with `replay`, checks every frame
// against that record and stops at the first divergence. The exit code.
int runMatch(const MatchOptions& options, const MatchRecord* replay = nullptr);

// What a record keeps of the options (the match, not how it was run), and back.
std::string MatchOptionsJson(const MatchOptions& options);
struct ParsedMatchOptions {
  std::optional<MatchOptions> options;
  std::string error;
};
ParsedMatchOptions MatchOptionsFromJson(const std::string& text);

}  // namespace zorn::app
