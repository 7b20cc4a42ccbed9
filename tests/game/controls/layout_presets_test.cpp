/*
 * Applies the two layouts of ayar to rects on a canvas and checks the positions they set. Members
 * left null must be skipped without harm, and the first rect must keep its place under both
 * layouts.
 */
#include <gtest/gtest.h>

#include "game/controls/ayar.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace zorn::game {
namespace {

TEST(LayoutPresets, PlaceSevenControlsAndLeaveTheFirstAndMissingOnes) {
  engine::World world{engine::WorldOptions{"layout"}};
  engine::World::Scope scope(world);
  engine::Ref<ui::Canvas> canvas = ui::createCanvas(world, "Controls");
  engine::Ref<ayar> presets = canvas->gameObject().addComponent<ayar>();
  // Rects start at (-10, 10), a position neither layout uses in the checks below, so an unmoved
  // one is easy to recognise.
  auto rect = [&](const char* name) {
    return ui::createRect(canvas->gameObject(), name, {1, 0}, {-10.0f, 10.0f});
  };
  presets->bir = rect("bir");
  presets->iki = rect("iki");
  presets->dort = rect("dort");
  presets->sekiz = rect("sekiz");  // uc, bes, alti, yedi left out

  presets->solll();
  EXPECT_EQ(presets->iki->anchoredPosition, (engine::Vector2{245.0f, -204.0f}));
  EXPECT_EQ(presets->dort->anchoredPosition, (engine::Vector2{-264.8f, -104.3f}));
  EXPECT_EQ(presets->sekiz->anchoredPosition, (engine::Vector2{-264.8f, -189.3f}));
  // Applied on top of the other layout: positions are set outright, not added, so iki goes from x
  // 245 to -352 while its y stays at -204.
  presets->saggg();
  EXPECT_EQ(presets->iki->anchoredPosition, (engine::Vector2{-352.0f, -204.0f}));
  EXPECT_EQ(presets->dort->anchoredPosition, (engine::Vector2{320.0f, -104.3f}));
  EXPECT_EQ(presets->sekiz->anchoredPosition, (engine::Vector2{320.0f, -189.3f}));
  // Checked after both calls, so it covers both layouts.
  EXPECT_EQ(presets->bir->anchoredPosition, (engine::Vector2{-10.0f, 10.0f}));
}

}  // namespace
}  // namespace zorn::game
