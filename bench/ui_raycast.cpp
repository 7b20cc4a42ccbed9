// What a touch hits on a busy HUD: 16 panels of 12 buttons each (labels and
// icons inside), against a bare back-to-front scan of the same rectangles.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine/random.h"
#include "platform/engine/world.h"
#include "platform/ui/ui.h"

namespace {

using zorn::engine::Ref;
using zorn::engine::Vector2;
namespace ui = zorn::ui;

// Each benchmark builds its own Hud before timing and looks up one point per iteration, cycling
// through a fixed list. One side asks the canvas, the other scans the button rectangles collected
// during construction. The seed is fixed, so both sides meet the same points in the same order.
constexpr int kPanels = 16;
constexpr int kButtons = 12;

struct Hud {
  // Declared before canvas, whose initializer already uses the world.
  zorn::engine::World world;
  Ref<ui::Canvas> canvas = ui::createCanvas(world, "Hud");
  std::vector<ui::Rect> rects;
  std::vector<Vector2> points;

  Hud() {
    for (int p = 0; p < kPanels; ++p) {
      // Panels sit 320 apart across and 180 down, so the 4 by 4 grid spans the 1280 by 720 area
      // the points are drawn from. Panel 5 starts at (320, 180).
      const Vector2 origin{80.0f * (p % 4) * 4.0f, 180.0f * (p / 4)};
      Ref<ui::RectTransform> panel = ui::createRect(canvas->gameObject(), "Panel", {0, 0},
                                                    origin + Vector2{150, 85}, {300, 170});
      panel->gameObject().addComponent<ui::CanvasGroup>();
      for (int b = 0; b < kButtons; ++b) {
        // Six buttons per row, two rows: b = 7 lands at (75, 130). A width of 46 on a pitch of 50
        // leaves gaps of 4.
        Ref<ui::RectTransform> button =
            ui::createRect(panel->gameObject(), "Button", {0, 0},
                           {25.0f + 50.0f * (b % 6), 40.0f + 90.0f * (b / 6)}, {46, 80});
        button->gameObject().addComponent<ui::Image>();
        button->gameObject().addComponent<ui::Button>();
        Ref<ui::RectTransform> label = ui::createRect(button->gameObject(), "Label");
        // Labels are no targets, so they cannot take the hit from their button.
        label->gameObject().addComponent<ui::Text>()->raycastTarget = false;
        rects.push_back(button->rect());
      }
    }
    zorn::engine::Random random;
    random.seed(1);
    for (int i = 0; i < 256; ++i)
      points.push_back({random.range(0.0f, 1280.0f), random.range(0.0f, 720.0f)});
  }
};

void UiRaycast_ours(benchmark::State& state) {
  Hud hud;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hud.canvas->raycast(hud.points[i++ % hud.points.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}

void UiRaycast_raw(benchmark::State& state) {
  Hud hud;
  std::size_t i = 0;
  for (auto _ : state) {
    const Vector2 point = hud.points[i++ % hud.points.size()];
    int hit = -1;
    // Later buttons are tested first and the first match ends the scan; a miss visits all 192. The
    // index is signed so that r >= 0 can fail.
    for (int r = static_cast<int>(hud.rects.size()) - 1; r >= 0; --r) {
      if (hud.rects[static_cast<std::size_t>(r)].contains(point)) {
        hit = r;
        break;
      }
    }
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(UiRaycast_ours)->Name("UiRaycast/ours");
BENCHMARK(UiRaycast_raw)->Name("UiRaycast/raw");
BENCHMARK_MAIN();
