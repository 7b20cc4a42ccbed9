// The window's frame on this machine's GL: the arena with 8 bots at
// 1280x720 seen from the player's eye (RenderScene), and the HUD's widget
// tree over it (RenderUi), each waited for until drawn. Baselines: an empty
// frame (clear and wait) for the scene; the same number of plain rectangles
// without the tree walk and the texts for the HUD. Needs a display (under
// xvfb-run, or whatever video driver SDL finds); without one it says so.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/headless_match.h"
#include "app/play_particles.h"
#include "app/play_view.h"
#include "platform/engine/resources.h"
#include "platform/map/map_loader.h"
#include "platform/render/gl/map_mesh.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/gl/ui_renderer.h"
#include "platform/render/gl/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"

namespace {

using namespace zorn;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Opened once for every benchmark: the window before the renderers, which
// go first at exit.
struct Frame {
  std::unique_ptr<render::Window> window;
  std::unique_ptr<app::HeadlessMatch> match;
  std::unique_ptr<render::SceneRenderer> scene;
  std::unique_ptr<render::UiRenderer> ui;
  std::array<engine::Vector3, 2> bounds{};
  std::string error;
};

Frame& TheFrame() {
  static Frame frame = [] {
    Frame made;
    render::Window::Opened opened =
        render::Window::open(render::WindowSettings{"bench", kWidth, kHeight, false});
    if (!opened.window) {
      made.error = opened.error;
      return made;
    }
    made.window = std::move(opened.window);
    app::HeadlessMatchOptions options;
    options.bots = 8;
    options.waitForPlayers = 1;
    app::HeadlessMatch::Made match = app::HeadlessMatch::make(options);
    map::MapLoadResult loaded =
        map::loadMap(engine::Resources::defaultRoot() / "maps" / (options.map + ".json"));
    if (!match.match || !loaded.ok()) {
      made.error = match.match ? loaded.error.message() : match.error;
      return made;
    }
    made.match = std::move(match.match);
    made.match->addClient();
    made.match->setScripted(0, false);
    made.match->runUntilSpawned(15.0);
    made.match->run(5.0);
    made.scene = std::make_unique<render::SceneRenderer>();
    made.ui = std::make_unique<render::UiRenderer>();
    const bool gles = made.window->isGles();
    if (!made.scene->init(gles, made.error) ||
        !made.ui->init(gles, "/usr/share/fonts/truetype/dejavu", made.error))
      return made;
    made.scene->setStaticMesh(render::mapMesh(*loaded.map));
    made.ui->setSpriteFolder(engine::Resources::defaultRoot() / "sprites");
    made.bounds = loaded.map->bounds();
    return made;
  }();
  return frame;
}

bool Ready(benchmark::State& state, Frame& frame) {
  if (frame.error.empty() && frame.window && frame.ui) return true;
  state.SkipWithError(("no frame to draw: " + frame.error).c_str());
  return false;
}

void RenderSceneOurs(benchmark::State& state) {
  Frame& frame = TheFrame();
  if (!Ready(state, frame)) return;
  app::PlayView view = app::CollectPlayView(frame.match->world(0), frame.bounds);
  app::PlayParticles particles;
  particles.Collect(frame.match->world(0), view);
  state.counters["boxes"] = static_cast<double>(view.boxes.size());
  state.counters["glows"] = static_cast<double>(view.glows.size());
  for (auto _ : state) {
    frame.scene->draw(view.camera, view.boxes, kWidth, kHeight);
    frame.scene->drawGlows(view.camera, view.glows, kWidth, kHeight);
    frame.window->finish();
  }
}
BENCHMARK(RenderSceneOurs)->Name("RenderScene/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void RenderSceneRaw(benchmark::State& state) {
  Frame& frame = TheFrame();
  if (!Ready(state, frame)) return;
  const app::PlayView view = app::CollectPlayView(frame.match->world(0), frame.bounds);
  // Behind the camera: the same clear and wait, nothing on the frame.
  render::Camera away = view.camera;
  away.position += engine::Vector3{0.0f, 1000.0f, 0.0f};
  for (auto _ : state) {
    frame.scene->draw(away, {}, kWidth, kHeight);
    frame.window->finish();
  }
}
BENCHMARK(RenderSceneRaw)->Name("RenderScene/raw")->Unit(benchmark::kMillisecond)->UseRealTime();

void RenderUiOurs(benchmark::State& state) {
  Frame& frame = TheFrame();
  if (!Ready(state, frame)) return;
  for (auto _ : state) {
    frame.ui->draw(frame.match->world(0), kWidth, kHeight);
    frame.window->finish();
  }
}
BENCHMARK(RenderUiOurs)->Name("RenderUi/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void RenderUiRaw(benchmark::State& state) {
  Frame& frame = TheFrame();
  if (!Ready(state, frame)) return;
  // As many rectangles as the tree has active images, each 100 x 40 pixels.
  int images = 0;
  for (const engine::Ref<ui::Image>& image : frame.match->world(0).findObjectsOfType<ui::Image>())
    images += image && image->enabled() ? 1 : 0;
  state.counters["images"] = images;
  std::vector<render::UiRenderer::Fill> fills;
  for (int i = 0; i < images; ++i)
    fills.push_back({engine::Vector2{static_cast<float>(i * 7 % kWidth), 300.0f},
                     engine::Vector2{100.0f, 40.0f}, ui::Color{1.0f, 1.0f, 1.0f, 0.3f}});
  for (auto _ : state) {
    frame.ui->drawFills(fills, kWidth, kHeight);
    frame.window->finish();
  }
}
BENCHMARK(RenderUiRaw)->Name("RenderUi/raw")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
