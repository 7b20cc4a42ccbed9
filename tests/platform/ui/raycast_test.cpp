// What a touch at a point hits: the topmost touchable graphic.

#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.h"

namespace zorn::ui::testing {
namespace {

TEST(RectTransform, AnchorsPivotAndSizeDeltaPlaceTheRectangleInItsParent) {
  World world;
  Ref<Canvas> canvas = createCanvas(world, "Canvas", {1000.0f, 500.0f});
  Ref<RectTransform> panel = createRect(canvas->gameObject(), "Panel");
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
    Rect expected;
  };
  const Case cases[] = {
      {"centred point",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {100, 50},
       {{450, 225}, {100, 50}}},
      {"top-left corner, pivot at its own top-left",
       {0, 1},
       {0, 1},
       {0, 1},
       {10, -20},
       {100, 50},
       {{10, 430}, {100, 50}}},
      {"stretched with a margin",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-20, -40},
       {{10, 20}, {980, 460}}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 80}, {{0, 5}, {1000, 80}}},
  };
  for (const Case& c : cases) {
    panel->anchorMin = c.anchorMin;
    panel->anchorMax = c.anchorMax;
    panel->pivot = c.pivot;
    panel->anchoredPosition = c.position;
    panel->sizeDelta = c.sizeDelta;
    EXPECT_EQ(panel->rect(), c.expected) << c.what;
  }

  // A child follows its parent; setPosition moves the pivot to a canvas point.
  panel->place({0.5f, 0.5f}, {0, 0}, {200, 100});
  panel->pivot = {0.5f, 0.5f};
  Ref<RectTransform> child = createRect(panel->gameObject(), "Child", {1, 1}, {0, 0}, {20, 20});
  EXPECT_EQ(child->position(), Vector2(600, 300));
  child->setPosition({100, 100});
  EXPECT_EQ(child->position(), Vector2(100, 100));
  panel->anchoredPosition = {50, 0};
  EXPECT_EQ(child->position(), Vector2(150, 100));
  child->setSize(0, 64);
  EXPECT_EQ(child->rect().size, Vector2(64, 20));
}

class RaycastTest : public UiTest {};

TEST_F(RaycastTest, TheTopmostTouchableGraphicUnderThePointWins) {
  Ref<Image> back = box("Back", {200, 200}, {200, 200});
  box("Front", {250, 200}, {100, 100});
  box("Child", {150, 150}, {40, 40}, back->gameObject().ref());
  box("Under", {600, 600}, {50, 50});
  // Drawn over Under, but lets touches through.
  Ref<Image> ghost = box("Ghost", {600, 600}, {100, 100});
  ghost->raycastTarget = false;
  Ref<Image> off = box("Off", {900, 100}, {100, 100});
  off->gameObject().setActive(false);
  Ref<Image> disabled = box("Disabled", {900, 300}, {100, 100});
  disabled->setEnabled(false);

  struct Case {
    Vector2 at;
    const char* expected;
  };
  const Case cases[] = {
      {{120, 120}, "Back"},   // only the back panel there
      {{250, 200}, "Front"},  // the later sibling is on top
      {{150, 150}, "Child"},  // a child is drawn over its parent
      {{300, 250}, "Front"},  // a shared edge goes to the one on top
      {{600, 600}, "Under"},  // a graphic that takes no touches is skipped
      {{640, 640}, ""},       // ... and nothing else is there
      {{900, 100}, ""},       // inactive objects are not there
      {{900, 300}, ""},       // nor disabled graphics
      {{1279, 719}, ""},      // empty screen
  };
  for (const Case& c : cases) EXPECT_EQ(hitName(c.at), c.expected) << c.at.x << "," << c.at.y;
}

TEST_F(RaycastTest, CanvasGroupsThatLetTouchesThroughHideTheirSubtree) {
  box("Back", {200, 200}, {200, 200});
  Ref<Image> panel = box("Panel", {200, 200}, {200, 200});
  Ref<Image> inner = box("Inner", {200, 200}, {50, 50}, panel->gameObject().ref());
  Ref<CanvasGroup> group = panel->gameObject().addComponent<CanvasGroup>();

  struct Case {
    const char* what;
    bool blocks;
    bool innerOwnGroup;
    bool groupEnabled;
    const char* atCentre;
    const char* atEdge;
  };
  const Case cases[] = {
      {"blocking group", true, false, true, "Inner", "Panel"},
      {"pass-through group", false, false, true, "Back", "Back"},
      {"disabled group counts for nothing", false, false, false, "Inner", "Panel"},
      {"a child group that ignores its parents", false, true, true, "Inner", "Back"},
  };
  for (const Case& c : cases) {
    group->blocksRaycasts = c.blocks;
    group->setEnabled(c.groupEnabled);
    Ref<CanvasGroup> own;
    if (c.innerOwnGroup) {
      own = inner->gameObject().addComponent<CanvasGroup>();
      own->ignoreParentGroups = true;
    }
    EXPECT_EQ(hitName({200, 200}), c.atCentre) << c.what;
    EXPECT_EQ(hitName({120, 120}), c.atEdge) << c.what;
    if (own) own->setEnabled(false);
  }
  // Alpha multiplies down the tree; the clamp keeps it in range.
  group->setEnabled(true);
  group->setAlpha(0.5f);
  inner->gameObject().addComponent<CanvasGroup>()->setAlpha(2.0f);
  EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(inner->gameObject()), 0.5f);
}

TEST_F(RaycastTest, HigherSortingOrderCanvasesAreOnTop) {
  box("Low", {100, 100});
  Ref<Canvas> overlay = createCanvas(world, "Overlay");
  Ref<RectTransform> rect = createRect(overlay->gameObject(), "High", {0, 0}, {100, 100});
  rect->gameObject().addComponent<Image>();
  EXPECT_EQ(hitName({100, 100}), "High");  // equal order: the later canvas
  overlay->sortingOrder = -1;
  EXPECT_EQ(hitName({100, 100}), "Low");
  overlay->gameObject().setActive(false);
  overlay->sortingOrder = 5;
  EXPECT_EQ(hitName({100, 100}), "Low");
}

}  // namespace
}  // namespace zorn::ui::testing
