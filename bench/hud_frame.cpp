// The match HUD's share of a frame. HudHealth: the health read-out the local
// damage manager hands over every frame, through the controller, against
// writing the same two widgets directly. HudFrame: one frame of a world with
// the whole HUD built, against one with a bare canvas.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/hud/HudLayout.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/ui/ui.h"

namespace {

using namespace zorn;

std::unique_ptr<engine::World> MakeWorld() {
  auto world = std::make_unique<engine::World>(engine::WorldOptions{"bench"});
  world->setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
  world->setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
  return world;
}

void HudHealthOurs(benchmark::State& state) {
  auto world = MakeWorld();
  engine::World::Scope scope(*world);
  game::HudLayout hud = game::BuildHud(*ui::createCanvas(*world, "Hud"));
  game::IPlayerHealthHud* panel = hud.Controller.get();
  const std::string text = "85<size=12>/100</size>";
  float fill = 0.0f;
  for (auto _ : state) {
    fill = fill > 1.0f ? 0.0f : fill + 0.01f;
    panel->SetHealth(text, fill, engine::Color{1.0f, fill, 0.0f, 1.0f});
    benchmark::DoNotOptimize(hud.PlayerUI->HealthBar->fillAmount());
  }
}
BENCHMARK(HudHealthOurs)->Name("HudHealth/ours");

void HudHealthRaw(benchmark::State& state) {
  auto world = MakeWorld();
  engine::World::Scope scope(*world);
  // The full HUD is built here too, so both variants write to the same widgets in the same
  // surroundings.
  game::HudLayout hud = game::BuildHud(*ui::createCanvas(*world, "Hud"));
  ui::Text& label = *hud.PlayerUI->HealthText;
  ui::Image& bar = *hud.PlayerUI->HealthBar;
  const std::string text = "85<size=12>/100</size>";
  float fill = 0.0f;
  for (auto _ : state) {
    fill = fill > 1.0f ? 0.0f : fill + 0.01f;
    label.text = text;
    bar.setFillAmount(fill);
    bar.setColor(engine::Color{1.0f, fill, 0.0f, 1.0f});
    benchmark::DoNotOptimize(bar.fillAmount());
  }
}
BENCHMARK(HudHealthRaw)->Name("HudHealth/raw");

void HudFrameOurs(benchmark::State& state) {
  auto world = MakeWorld();
  engine::World::Scope scope(*world);
  // The returned layout is not needed, since only the world's step is timed.
  game::BuildHud(*ui::createCanvas(*world, "Hud"));
  for (auto _ : state) world->step(1.0 / 60.0);
}
BENCHMARK(HudFrameOurs)->Name("HudFrame/ours");

void HudFrameRaw(benchmark::State& state) {
  auto world = MakeWorld();
  engine::World::Scope scope(*world);
  // The canvas stays in the baseline, so the difference is the HUD's content and not the canvas
  // itself.
  ui::createCanvas(*world, "Hud");
  for (auto _ : state) world->step(1.0 / 60.0);
}
BENCHMARK(HudFrameRaw)->Name("HudFrame/raw");

}  // namespace
BENCHMARK_MAIN();
