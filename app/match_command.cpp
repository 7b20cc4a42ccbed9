// `zorn match`: a headless match over the relay service, every player a
// client world of its own in this process, on the fake clock unless
// --realtime paces it to the wall.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/commands.h"
#include "app/headless_bot_report.h"
#include "app/headless_match.h"
#include "app/headless_tape.h"
#include "app/match_options.h"
#include "app/match_run.h"
#include "app/room_command_options.h"
#include "platform/engine/resources.h"

namespace zorn::app {
// Refusals before the first frame return 2; a match that fails, diverges from its record or cannot
// be saved returns 1. The same loop serves plain, recorded and replayed matches, which differ only
// in whether `recorder` or `check` is filled.
int runMatch(const MatchOptions& options, const MatchRecord* replay) {
  HeadlessMatchOptions settings = MatchSettingsOf(options);
  // Tests whether --join was given, not whether it names a room: an empty name is a valid request
  // for an automatic match.
  if (options.join && options.server.empty()) {
    fmt::print(stderr, "zorn match: --join needs --server: a room on a running zorn server\n");
    return 2;
  }
  const int players = PlayersOf(options);
  // With bots, their number is also the room's seats: --bots 4 --players 6 is refused. --bots 4
  // alone passes, as PlayersOf then gives 0. Without bots there is no such limit.
  if (options.bots > 0 && players > options.bots) {
    fmt::print(stderr,
               "zorn match: --players {} is more than the room's {} seats (--bots sets them)\n",
               players, options.bots);
    return 2;
  }
  // MatchOptionsJson stores neither the server nor the pacing, so a record could not bring either
  // back.
  if (!options.record.empty() && (!options.server.empty() || options.realtime)) {
    fmt::print(stderr,
               "zorn match: --record plays on the in-process relay, faster than real time\n");
    return 2;
  }
  // Checked before play, so that a bad path is not found out only after the whole match has run.
  if (!options.record.empty() && !CanWriteBeside(options.record)) {
    fmt::print(stderr, "zorn match: the record {} cannot be written there\n", options.record);
    return 2;
  }
  // Declared ahead of `made`, so both outlive the match they are attached to.
  std::optional<MatchRecorder> recorder;
  std::optional<MatchReplayCheck> check;
  if (!options.record.empty()) recorder.emplace(settings);
  if (replay != nullptr) check.emplace(settings, *replay);
  HeadlessMatch::Made made = HeadlessMatch::make(settings);
  if (!made.match) {
    fmt::print(stderr, "zorn match: {}\n", made.error);
    return 2;
  }
  HeadlessMatch& match = *made.match;
  // Attached before AddClients, while the match has no clients yet.
  if (recorder) recorder->attach(match);
  if (check) check->attach(match);
  // Over UDP the messages take wall time, so the frames do too.
  const bool realtime = options.realtime || !options.server.empty();
  fmt::print(
      "zorn match: map {}, mode {}, players {}, bots {}, rounds of {} s, kill limit {}, {}, seed "
      "{}, relay {}, {}\n",
      options.map, options.mode, players, options.bots, options.time,
      options.kills > 0 ? std::to_string(options.kills) : "none",
      options.rounds <= 1 ? "one match" : fmt::format("{} rounds", options.rounds), options.seed,
      options.server.empty() ? "in-process (loopback)" : options.server,
      realtime ? "real time" : "faster than real time");
  // Without players a host makes the room and watches; the bots play.
  AddClients(match, options);
  // The zero point for both the real-time pacing and the speed printed at the end.
  const auto started = std::chrono::steady_clock::now();
  MatchRun run(match, options.rounds, options.time);
  std::optional<BotQualityReport> report;
  if (options.botReport) report.emplace(match);
  // A replay stops at its first divergence; otherwise MatchRun decides the end. A failure is
  // looked for before each step and returns at once, so no scoreboard is printed and no record is
  // written.
  while (!run.done() && !(check && check->divergence())) {
    if (const std::optional<std::string> why = match.failure()) {
      fmt::print(stderr, "zorn match: failed: {}\n", *why);
      return 1;
    }
    run.step();
    if (report) report->sample();
    if (realtime) {
      // Each frame is due at a fixed distance from the start, so delays do not add up. With
      // match.time() at 2.5 s the frame waits until 2.5 s of wall time; if 2.7 s have already
      // passed, it does not sleep and the run catches up.
      const auto due = started + std::chrono::duration<double>(match.time());
      std::this_thread::sleep_until(due);
    }
  }
  // finish() comes before divergence() is read, so the verdict takes in the end of the record too.
  if (check) check->finish();
  if (check && check->divergence()) {
    fmt::print(stderr, "zorn replay: diverged from the record at {}\n", *check->divergence());
    return 1;
  }
  for (const std::string& line : match.finalLines()) fmt::print("{}\n", line);
  fmt::print("scoreboard:\n");
  for (const std::string& line : match.scoreboardLines()) fmt::print("  {}\n", line);
  fmt::print("results:\n");
  for (const std::string& line : match.resultsLines()) fmt::print("  {}\n", line);
  if (report)
    for (const std::string& line : report->lines()) fmt::print("{}\n", line);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (check)
    fmt::print("zorn replay: {} frames match the record ({} inputs, {} checkpoints checked)\n",
               check->frames(), check->inputsChecked(), check->checkpointsMatched());
  // finish() comes before the record is read. The content hash and the options are filled in here,
  // before saving, because they come from outside the recorder's match. SaveRecord answers with an
  // empty string on success.
  if (recorder) {
    recorder->finish();
    MatchRecord& record = recorder->record();
    record.contentHash = ContentHash(engine::Resources::defaultRoot());
    record.options = MatchOptionsJson(options);
    if (const std::string why = SaveRecord(options.record, record); !why.empty()) {
      fmt::print(stderr, "zorn match: {}\n", why);
      return 1;
    }
    fmt::print("zorn match: recorded {} frames, {} inputs, {} checkpoints to {} ({} bytes)\n",
               recorder->frames(), record.inputs.size(), record.checkpoints.size(), options.record,
               EncodeRecord(record).size());
  }
  // 120 s of match in 4 s of wall time prints as 30.0x; a wall time of zero prints 0.0x instead of
  // dividing by it.
  fmt::print("zorn match: {:.1f} s of match in {:.2f} s of wall time ({:.1f}x real time)\n",
             match.time(), wall, wall > 0.0 ? match.time() / wall : 0.0);
  return 0;
}

// The options object is shared with the callback because parsing starts only after this function
// returns. The raw CLI::Option pointers stay valid as the command owns them.
void addMatchCommand(CLI::App& app) {
  auto options = std::make_shared<MatchOptions>();
  CLI::App* command = app.add_subcommand("match", "play a headless match over the relay service");
  addRoomCommandOptions(*command, *options);
  CLI::Option* players =
      command
          ->add_option("--players", options->players,
                       "headless human clients (with --bots and without this: none, a host "
                       "watches)")
          ->check(CLI::Range(1, 16))
          ->capture_default_str();
  command
      ->add_option("--rounds", options->rounds,
                   "rounds to play (1: one match that ends on the results)")
      ->check(CLI::Range(1, 100))
      ->capture_default_str();
  command->add_flag("--auto-team", options->autoTeam,
                    "the room hands out the teams (\"AutoTeam\"); else each player joins its own");
  command->add_flag("--realtime", options->realtime, "pace frames to the wall clock");
  command
      ->add_option("--bot-skill", options->botSkill,
                   "how well the bots play (the room's \"BotSkill\"; default normal)")
      ->check(CLI::IsMember({"easy", "normal", "hard"}));
  // The range is checked only on a value that was typed. Without the option kickVote keeps its
  // -1.0, which no typed value can equal.
  command
      ->add_option("--kick-vote", options->kickVote,
                   "at this match second the first player asks for a vote to kick the last "
                   "one; the others vote yes")
      ->check(CLI::Range(0.0, 3600.0));
  command->add_option("--record", options->record,
                      "write the match's inputs and checkpoints to this file for `zorn replay`");
  command->add_flag("--bot-report", options->botReport,
                    "after the match, print how well the bots played");
  auto joinName = std::make_shared<std::string>();
  CLI::Option* join =
      command
          ->add_option("--join", *joinName,
                       "join a room of the --server by name instead of making one (no name: an "
                       "automatic match); the room must play the --map")
          ->expected(0, 1);
  // Asks the parser what was typed, which the values alone cannot tell: --players 4 equals the
  // default, yet with --bots 4 it means four clients where leaving it out means a watching host. A
  // bare --join counts as given and leaves an empty name in options->join.
  command->callback([options, players, join, joinName] {
    options->playersGiven = players->count() > 0;
    if (join->count() > 0) options->join = *joinName;
    if (const int code = runMatch(*options); code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace zorn::app
