// `zorn replay FILE`: plays a recorded match again from its options and seed
// and checks it frame by frame against the record; with --view, shows it
// second by second as one player sees it.

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/commands.h"
#include "app/headless_record.h"
#include "app/match_options.h"
#include "app/replay_session.h"
#include "app/replay_view.h"
#include "platform/engine/resources.h"
#include "platform/net/client.h"

namespace zorn::app {
namespace {

// What the command line asked for. Without `view` the match is run again as a plain check; `speed`
// is accepted only together with a view.
struct ReplayRequest {
  std::string path;
  std::optional<int> view;
  // Times real time; none: as fast as it goes.
  std::optional<double> speed;
  double from = 0.0;
};

// Code 2 stands for a request that could not be carried out, while runView gives 1 for a replay
// that ran but diverged or failed.
int fail(const std::string& path, const std::string& why) {
  fmt::print(stderr, "zorn replay: {}: {}\n", path, why);
  return 2;
}

// Needs `request.view` to be set. Steps the session to its end with a line of what the player sees
// for each match second, and prints the scoreboard only if the replay neither diverged nor failed.
int runView(const ReplayRequest& request, MatchRecord record) {
  const auto print = [](const std::string& line) { fmt::print("{}\n", line); };
  ReplaySession::Opened opened = ReplaySession::open(std::move(record), print);
  if (!opened.session) return fail(request.path, opened.error);
  ReplaySession& session = *opened.session;
  const int view = *request.view;
  if (const std::string why =
          ViewRequestError(view, request.speed, request.from, session.players(), session.length());
      !why.empty())
    return fail(request.path, why);
  const int client = view - 1;
  const MatchOptions& options = session.options();
  fmt::print(
      "zorn replay: {}'s view of map {}, mode {}, players {}, bots {}, seed {}: {:.2f} s of "
      "match{}\n",
      session.match().client(client).nickname(), options.map, options.mode, session.players(),
      options.bots, options.seed, session.length(),
      request.from > 0.0 ? fmt::format(", from {:.2f} s", request.from) : "");
  session.seek(request.from);
  using Clock = std::chrono::steady_clock;
  // Taken after the seek, so the time spent simulating up to `from` does not count against the
  // pacing.
  const Clock::time_point started = Clock::now();
  const double startedAt = session.time();
  // A start at 12.3 s gives the first line at 13 s; a start at exactly 12 s gives it on the first
  // step.
  double nextLine = std::ceil(session.time());
  while (!session.done()) {
    session.step();
    // The clock is a sum of frames and may land a hair below a whole second; half a frame of slack
    // keeps that line from coming one frame late.
    if (session.time() + HeadlessMatch::kFrame * 0.5 >= nextLine) {
      fmt::print("{}\n", SightLine(session.time(), session.match().client(client).nickname(),
                                   SightOf(session.match(), client)));
      nextLine += 1.0;
    }
    // Each wait aims at a deadline counted from `started`, so small oversleeps do not add up. At
    // speed 2, the state 10 s past the start is due after 5 s of wall time; if simulation is
    // already later than that, there is no wait.
    if (request.speed)
      std::this_thread::sleep_until(
          started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                        (session.time() - startedAt) / *request.speed)));
  }
  // Must come before the divergence test, since checking the end can itself find a difference.
  session.finish();
  if (session.divergence()) {
    fmt::print(stderr, "zorn replay: diverged from the record at {}\n", *session.divergence());
    return 1;
  }
  if (const std::optional<std::string> why = session.match().failure()) {
    fmt::print(stderr, "zorn replay: failed: {}\n", *why);
    return 1;
  }
  fmt::print("scoreboard:\n");
  for (const std::string& line : session.match().scoreboardLines()) fmt::print("  {}\n", line);
  fmt::print("zorn replay: the view ended at {:.2f} s of match, as recorded\n", session.time());
  return 0;
}

int runReplay(const ReplayRequest& request) {
  DecodedRecord loaded = LoadRecord(request.path, ContentHash(engine::Resources::defaultRoot()));
  if (!loaded.record) return fail(request.path, loaded.error);
  if (request.view) return runView(request, std::move(*loaded.record));
  // These two act only in runView, so without a view they are refused rather than silently
  // ignored.
  if (request.speed || request.from > 0.0)
    return fail(request.path, "--speed and --from go with --view N");
  const ParsedMatchOptions parsed = MatchOptionsFromJson(loaded.record->options);
  if (!parsed.options) return fail(request.path, parsed.error);
  return runMatch(*parsed.options, &*loaded.record);
}

}  // namespace

void addReplayCommand(CLI::App& app) {
  // The callback runs after this function has returned, and the options write into these objects
  // by reference; the shared pointers it captures keep them alive until then.
  auto request = std::make_shared<ReplayRequest>();
  CLI::App* command = app.add_subcommand(
      "replay", "play a match recorded with `zorn match --record` again and check it");
  command->add_option("file", request->path, "the record")->required();
  auto view = std::make_shared<int>(0);
  auto speed = std::make_shared<double>(1.0);
  CLI::Option* viewOption = command->add_option(
      "--view", *view, "show the match second by second as player N (from 1) sees it");
  CLI::Option* speedOption =
      command->add_option("--speed", *speed,
                          "with --view: pace it to this many times real time (default: as fast as "
                          "it goes)");
  command->add_option("--from", request->from,
                      "with --view: start at this second of match (simulated there fast)");
  command->callback([request, view, speed, viewOption, speedOption] {
    // The count tells a given option from its default: `--speed 1` paces to real time, while
    // leaving it out runs unpaced although `*speed` holds 1.0 either way.
    if (viewOption->count() > 0) request->view = *view;
    if (speedOption->count() > 0) request->speed = *speed;
    // A callback has no return value, so a nonzero code leaves as a CLI11 exception that carries
    // it as the exit code.
    if (const int code = runReplay(*request); code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace zorn::app
