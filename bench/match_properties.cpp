// The typed property readers every frame-rate path leans on (friendly fire,
// scoreboard, team counts) against reading the boxed value by hand: the cost
// of the type check and the team mapping over a full room of 32 players.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/match/PlayerProperties.h"
#include "platform/net/client.h"

namespace zorn::game {
namespace {

std::vector<net::Player> FullRoom() {
  std::vector<net::Player> players(32);
  for (std::size_t i = 0; i < players.size(); ++i) {
    players[i].actorNumber = static_cast<int>(i + 1);
    players[i].nickName = "player" + std::to_string(i);
    players[i].customProperties = net::Hashtable{{"Team", i % 2 ? "Delta" : "Recon"},
                                                 {"Kills", static_cast<int>(i)},
                                                 {"Deaths", 1},
                                                 {"Score", static_cast<int>(i * 50)},
                                                 {"UserRole", ""}};
  }
  return players;
}

void TeamAndScore_ours(benchmark::State& state) {
  const std::vector<net::Player> players = FullRoom();
  for (auto _ : state) {
    int delta = 0, score = 0;
    for (const net::Player& p : players) {
      delta += PlayerProperties::GetPlayerTeam(p) == Team::Delta;
      score += PlayerProperties::GetPlayerScore(p);
    }
    benchmark::DoNotOptimize(delta);
    benchmark::DoNotOptimize(score);
  }
}
BENCHMARK(TeamAndScore_ours)->Name("TeamAndScore/ours");

void TeamAndScore_raw(benchmark::State& state) {
  const std::vector<net::Player> players = FullRoom();
  for (auto _ : state) {
    int delta = 0, score = 0;
    for (const net::Player& p : players) {
      const std::string* team = p.customProperties.get("Team").as<std::string>();
      delta += team != nullptr && *team == "Delta";
      score += p.customProperties.get("Score").valueOr(0);
    }
    benchmark::DoNotOptimize(delta);
    benchmark::DoNotOptimize(score);
  }
}
BENCHMARK(TeamAndScore_raw)->Name("TeamAndScore/raw");

}  // namespace
}  // namespace zorn::game

BENCHMARK_MAIN();
