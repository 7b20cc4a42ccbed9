// The round timer reaches the HUD by searching the scene for a component
// that implements an interface (once a second for the clock, a few times at
// a round's end). This times that search in a scene of 2,000 components
// against the engine's typed search for the concrete class, which needs no
// cast per component.

#include <benchmark/benchmark.h>

#include <string>

#include "game/match/MatchEnd.h"
#include "game/match/RoundParts.h"
#include "platform/engine/world.h"

namespace {

using zorn::engine::Component;
using zorn::engine::World;

struct Filler : Component {};

struct HudStub : Component, zorn::game::IRoundHud {
  int changes = 0;
  void SetRoundTime(const std::string&) override { ++changes; }
  void SetCountDown(int) override {}
  void SetFinalText(zorn::game::RoundStyle, const std::string&) override {}
  void ResetRound() override {}
};

// 500 objects of four components each; the HUD is built last, as a canvas
// after the match object, so every search walks the whole scene.
void BuildScene(World& world) {
  for (int i = 0; i < 500; ++i) {
    auto object = world.createObject("Object" + std::to_string(i));
    for (int c = 0; c < 4; ++c) object->addComponent<Filler>();
  }
  world.createObject("Hud")->addComponent<HudStub>();
}

void InterfaceLookup_ours(benchmark::State& state) {
  World world({.name = "bench"});
  BuildScene(world);
  for (auto _ : state) {
    auto* hud = zorn::game::MatchEnd::FindPart<zorn::game::IRoundHud>(world);
    benchmark::DoNotOptimize(hud);
  }
}
BENCHMARK(InterfaceLookup_ours)->Name("InterfaceLookup/ours");

void InterfaceLookup_raw(benchmark::State& state) {
  World world({.name = "bench"});
  BuildScene(world);
  for (auto _ : state) {
    auto hud = world.findObjectOfType<HudStub>(true);
    benchmark::DoNotOptimize(hud);
  }
}
BENCHMARK(InterfaceLookup_raw)->Name("InterfaceLookup/raw");

}  // namespace
BENCHMARK_MAIN();
