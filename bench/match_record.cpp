// What recording a match costs: a headless match of two pilots and four
// bots on the arena, stepped one second (60 frames) per iteration, with the
// recorder on its input and frame hooks, and with the replay check against
// a record of the same match. The raw baseline is the same match without
// hooks; the ratio is the record's (or the check's) overhead. The counter
// "bytes_per_min_per_player" is the record's size per minute and pilot.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "app/headless_match.h"
#include "app/headless_tape.h"
#include "platform/engine/log.h"

namespace {

using zorn::app::HeadlessMatch;
using zorn::app::HeadlessMatchOptions;
using zorn::app::MatchRecord;
using zorn::app::MatchRecorder;
using zorn::app::MatchReplayCheck;

constexpr int kPilots = 2;
// The first seconds are the lobby, the room and the card choice. [s]
constexpr double kWarmUp = 8.0;

HeadlessMatchOptions Options() {
  HeadlessMatchOptions options;
  options.bots = 4;
  options.roundSeconds = 3600;
  options.waitForPlayers = kPilots;
  return options;
}

std::unique_ptr<HeadlessMatch> Start(const HeadlessMatchOptions& options) {
  std::unique_ptr<HeadlessMatch> match = HeadlessMatch::make(options).match;
  for (int i = 0; i < kPilots; ++i) match->addClient();
  return match;
}

void BM_MatchSecond_Raw(benchmark::State& state) {
  zorn::engine::LogCapture quiet;
  std::unique_ptr<HeadlessMatch> match = Start(Options());
  match->run(kWarmUp);
  for (auto _ : state) match->run(1.0);
  state.counters["game_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MatchSecond_Recorded(benchmark::State& state) {
  zorn::engine::LogCapture quiet;
  HeadlessMatchOptions options = Options();
  MatchRecorder recorder(options);
  std::unique_ptr<HeadlessMatch> match = Start(options);
  recorder.attach(*match);
  match->run(kWarmUp);
  for (auto _ : state) match->run(1.0);
  recorder.finish();
  const double minutes = match->time() / 60.0;
  state.counters["game_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes_per_min_per_player"] =
      static_cast<double>(zorn::app::EncodeRecord(recorder.record()).size()) / minutes / kPilots;
}

void BM_MatchSecond_ReplayChecked(benchmark::State& state) {
  zorn::engine::LogCapture quiet;
  // A record long enough for every iteration the run may ask for.
  constexpr double kRecorded = 120.0;
  MatchRecord record;
  {
    HeadlessMatchOptions options = Options();
    MatchRecorder recorder(options);
    std::unique_ptr<HeadlessMatch> match = Start(options);
    recorder.attach(*match);
    match->run(kRecorded);
    record = recorder.record();
  }
  HeadlessMatchOptions options = Options();
  MatchReplayCheck check(options, std::move(record));
  std::unique_ptr<HeadlessMatch> match = Start(options);
  check.attach(*match);
  match->run(kWarmUp);
  for (auto _ : state) {
    if (match->time() > kRecorded - 1.0) state.SkipWithError("past the end of the record");
    match->run(1.0);
  }
  if (check.divergence()) state.SkipWithError(check.divergence()->c_str());
  state.counters["game_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MatchSecond_Raw)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_MatchSecond_Recorded)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_MatchSecond_ReplayChecked)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
