// One physics frame of walking players on a floor: the first-person
// controller (input, state, ground probe, move), against the same capsules
// moved by a bare component that only calls move().

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "game/core/ks_UpdateManager.h"
#include "game/player/PlayerAssembly.h"
#include "game/player/ks_FirstPersonController.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"

namespace {

using namespace zorn;

constexpr int kPlayers = 16;
// A step of 0.02 s, passed to the world in both benchmarks.
constexpr double kFrame = 1.0 / 50.0;

// Needs a CharacterController on the same object: start() looks it up once and fixedUpdate() uses
// the reference unchecked.
struct BareMover : engine::Component {
  engine::Ref<physics::CharacterController> capsule;
  void start() override { capsule = getComponent<physics::CharacterController>(); }
  void fixedUpdate() override {
    const float step = world().time().fixedDeltaTime();
    // Velocity times step: at 0.02 s the capsule goes 0.07 forward and 0.2 down. The downward
    // speed is constant, not accumulated like a fall, and presses the capsule onto the floor.
    capsule->move((transform().forward() * 3.5f + engine::Vector3{0.0f, -10.0f, 0.0f}) * step);
  }
};

void addFloor(engine::World& world) {
  auto floor = world.createObject("Floor");
  // The box is 1 high and centred at -0.5, which puts its top at y = 0.
  floor->transform().setPosition(engine::Vector3{0.0f, -0.5f, 0.0f});
  floor->addComponent<physics::BoxCollider>()->size = engine::Vector3{400.0f, 1.0f, 400.0f};
}

// A grid of four columns, 4 apart; i / 4 is an integer division on purpose. Player 6 starts at x =
// 8, z = 4.
engine::Vector3 startOf(int i) {
  return engine::Vector3{static_cast<float>(i % 4) * 4.0f, 1.05f, static_cast<float>(i / 4) * 4.0f};
}

void PlayerStep_ours(benchmark::State& state) {
  engine::LogCapture quiet;
  engine::World world;
  engine::World::Scope scope(world);
  world.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
  world.createObject("UpdateManager")->addComponent<game::ks_UpdateManager>();
  addFloor(world);
  for (int i = 0; i < kPlayers; ++i) {
    auto root = world.createObject("Player");
    root->transform().setPosition(startOf(i));
    game::AssemblePlayer(*root);
  }
  // Set once on the world's input state and not reset here, so it holds through the warm-up and
  // the timed steps.
  world.local<engine::InputState>().setAxis("Vertical", 0.7f);
  // Ten untimed steps, 0.2 s of world time, keep the work of the first frames out of the
  // measurement.
  for (int i = 0; i < 10; ++i) world.step(kFrame);
  for (auto _ : state) world.step(kFrame);
  // Counts players, not steps, so the reported rate is player steps per second.
  state.SetItemsProcessed(state.iterations() * kPlayers);
}

// Shares the floor, start grid, warm-up and step with PlayerStep_ours, but sets up no resources,
// update manager or input.
void PlayerStep_raw(benchmark::State& state) {
  engine::World world;
  engine::World::Scope scope(world);
  addFloor(world);
  for (int i = 0; i < kPlayers; ++i) {
    auto root = world.createObject("Player");
    root->transform().setPosition(startOf(i));
    // Added before BareMover, whose start() looks for it.
    root->addComponent<physics::CharacterController>()->radius = 0.4f;
    root->addComponent<BareMover>();
  }
  for (int i = 0; i < 10; ++i) world.step(kFrame);
  for (auto _ : state) world.step(kFrame);
  state.SetItemsProcessed(state.iterations() * kPlayers);
}

}  // namespace

BENCHMARK(PlayerStep_ours)->Name("PlayerStep/ours");
BENCHMARK(PlayerStep_raw)->Name("PlayerStep/raw");
BENCHMARK_MAIN();
