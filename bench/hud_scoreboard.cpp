// One scoreboard refresh over 64 bot rows (texts rewritten, scores read once,
// rows ordered and stacked in their panel), against sorting and formatting
// the same 64 records in a plain vector. And the check of one incoming kill
// line, against reading the six values without any check.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/hud/Scoreboard.h"
#include "game/hud/ks_KillFeed.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/ui/ui.h"

namespace {

using namespace zorn;
using game::BotsStats;

constexpr int kRows = 64;

struct Bots : engine::Component, game::IBotStatistics {
  std::vector<BotsStats> stats;
  bool isBotsActive() const override { return true; }
  const std::vector<BotsStats>& BotsStatistics() const override { return stats; }
};

// The fixed seed gives both scoreboard variants identical records.
std::vector<BotsStats> Records() {
  engine::Random random;
  random.seed(1);
  std::vector<BotsStats> records;
  // Scores are multiples of 25 with at most 41 possible values, so 64 rows are certain to contain
  // ties and the tie-break is exercised. The braces evaluate left to right, which keeps the order
  // of random draws fixed.
  for (int i = 0; i < kRows; ++i)
    records.push_back({"Bot" + std::to_string(i), random.range(0, 20), random.range(0, 20),
                       random.range(0, 40) * 25, game::Team::All, 2000 + i});
  return records;
}

void Scoreboard_ours(benchmark::State& state) {
  engine::World world;
  engine::World::Scope scope(world);
  world.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
  world.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
  engine::Ref<ui::Canvas> canvas = ui::createCanvas(world, "Hud");
  engine::Ref<game::Scoreboard> board = game::BuildScoreboard(canvas->gameObject());
  world.createObject("Bots")->addComponent<Bots>()->stats = Records();
  board->UpdateScoreboard();
  for (auto _ : state) {
    board->UpdateScoreboard();
    board->lateUpdate();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void Scoreboard_raw(benchmark::State& state) {
  const std::vector<BotsStats> records = Records();
  struct Row {
    int score;
    std::size_t created;
    std::string kills, deaths, points;
  };
  std::vector<Row> rows(records.size());
  for (auto _ : state) {
    // Refilling by index also undoes the previous sort, so every iteration sorts from the same
    // starting order.
    for (std::size_t i = 0; i < records.size(); ++i)
      rows[i] = {records[i].Score, i, std::to_string(records[i].Kills),
                 std::to_string(records[i].Deaths), std::to_string(records[i].Score)};
    // Higher score first; on a tie the later record wins, so with 500 points each, index 7 comes
    // before index 3. Indices are unique, so no two rows compare equal and the result is fully
    // determined.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
      return a.score != b.score ? a.score > b.score : a.created > b.created;
    });
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The order and types must match the fields of Line as the raw variant fills them: four strings,
// then two 32-bit integers. The raw variant dereferences each as() result directly, so a value of
// another type here would break it.
const std::vector<net::Value> kLine{"Ann", "Bob", "killed [Kestrel Carbine]", "Delta", 0, 30};

void KillLineCheck_ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(net::decodeCall<game::KillFeedCall>(kLine));
  state.SetItemsProcessed(state.iterations());
}

void KillLineCheck_raw(benchmark::State& state) {
  for (auto _ : state) {
    game::ks_KillFeed::Line line{*kLine[0].as<std::string>(),  *kLine[1].as<std::string>(),
                                 *kLine[2].as<std::string>(),  *kLine[3].as<std::string>(),
                                 *kLine[4].as<std::int32_t>(), *kLine[5].as<std::int32_t>()};
    benchmark::DoNotOptimize(line);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(Scoreboard_ours)->Name("Scoreboard/ours");
BENCHMARK(Scoreboard_raw)->Name("Scoreboard/raw");
BENCHMARK(KillLineCheck_ours)->Name("KillLineCheck/ours");
BENCHMARK(KillLineCheck_raw)->Name("KillLineCheck/raw");
BENCHMARK_MAIN();
