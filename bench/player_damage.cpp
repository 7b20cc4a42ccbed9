// One frame of players seen as remote copies, moved by their stream as the
// player sync moves them: the assembled player with its third-person body
// (five kinematic hit boxes with their joints following it, the damage
// manager ticking), against the same players without a body.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "game/core/ks_UpdateManager.h"
#include "game/player/PlayerAssembly.h"
#include "game/player/ks_BodyPart.h"
#include "game/player/ks_FirstPersonController.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"

namespace {

using namespace zorn;

constexpr int kPlayers = 16;
constexpr double kFrame = 1.0 / 50.0;

// Walks the copy along its heading, as received positions would.
struct StreamMover : engine::Component {
  void update() override {
    transform().setPosition(transform().position() +
                            transform().forward() * (3.5f * world().time().deltaTime()));
  }
};

void run(benchmark::State& state, bool withBody) {
  engine::LogCapture quiet;
  engine::World world;
  engine::World::Scope scope(world);
  world.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
  world.createObject("UpdateManager")->addComponent<game::ks_UpdateManager>();
  auto floor = world.createObject("Floor");
  floor->transform().setPosition(engine::Vector3{0.0f, -0.5f, 0.0f});
  floor->addComponent<physics::BoxCollider>()->size = engine::Vector3{400.0f, 1.0f, 400.0f};
  for (int i = 0; i < kPlayers; ++i) {
    auto root = world.createObject("Player");
    root->transform().setPosition(
        engine::Vector3{static_cast<float>(i % 4) * 4.0f, 1.05f, static_cast<float>(i / 4) * 4.0f});
    game::AssemblePlayer(*root)->setEnabled(false);
    root->addComponent<StreamMover>();
    if (withBody) {
      game::AddPlayerBody(*root);
      game::SetBodyRole(*root, false);  // shown, as on a remote copy
    }
  }
  for (int i = 0; i < 10; ++i) world.step(kFrame);
  for (auto _ : state) world.step(kFrame);
  state.SetItemsProcessed(state.iterations() * kPlayers);
}

void RemoteBodyStep_ours(benchmark::State& state) {
  run(state, true);
}
void RemoteBodyStep_raw(benchmark::State& state) {
  run(state, false);
}

}  // namespace

BENCHMARK(RemoteBodyStep_ours)->Name("RemoteBodyStep/ours");
BENCHMARK(RemoteBodyStep_raw)->Name("RemoteBodyStep/raw");
BENCHMARK_MAIN();
