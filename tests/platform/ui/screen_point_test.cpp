// Screen pixels onto a widget: scaled by the canvas over the screen, then
// measured from the widget's pivot.

#include "platform/ui/screen_point.h"

#include "tests/platform/ui/ui_fixture.h"

namespace zorn::ui::testing {
namespace {

// Places boxes of known position and size on the fixture's 1280x720 canvas and checks the offset
// and the inside flag for a pixel, given directly or projected from the world by a camera.
class ScreenPointTest : public UiTest {};

TEST_F(ScreenPointTest, PixelsBecomeThePointFromTheWidgetsPivot) {
  Ref<Image> plate = box("Plate", {300.0f, 200.0f}, {100.0f, 50.0f});
  const RectTransform& rect = *plate->gameObject().getComponent<RectTransform>();
  struct PointCase {
    engine::Screen screen;
    Vector2 pixel;
    Vector2 local;
    bool inside;
  };
  // The plate spans 250 to 350 by 175 to 225 in canvas units, so pixel (350, 225) is exactly its
  // corner and still counts as inside, while x = 351 is out. On the half-size screen pixel (100,
  // 100) becomes (200, 200), 100 units left of the centre.
  const PointCase cases[] = {
      {{1280, 720}, {300, 200}, {0, 0}, true},
      {{1280, 720}, {350, 225}, {50, 25}, true},
      {{1280, 720}, {351, 200}, {51, 0}, false},
      // Half the canvas's pixels: each pixel is two canvas units.
      {{640, 360}, {150, 100}, {0, 0}, true},
      {{640, 360}, {100, 100}, {-100, 0}, false},
  };
  for (const PointCase& c : cases) {
    const LocalPoint got = screenPointToLocalPoint(rect, c.pixel, c.screen);
    EXPECT_NEAR(got.point.x, c.local.x, 1e-3f) << c.pixel.x;
    EXPECT_NEAR(got.point.y, c.local.y, 1e-3f) << c.pixel.y;
    EXPECT_EQ(got.inside, c.inside) << c.pixel.x;
  }
}

TEST_F(ScreenPointTest, AProjectedWorldPointLandsOnTheWidgetUnderIt) {
  world.local<engine::Screen>() = engine::Screen{640, 360};
  Ref<GameObject> eye = world.createObject("Eye");
  Ref<engine::Camera> camera = eye->addComponent<engine::Camera>();
  const engine::Vector3 onScreen = camera->worldToScreenPoint({0, 0, 10});
  // The centre pixel of the 640x360 screen, (320, 180), doubles to this box's centre.
  Ref<Image> middle = box("Middle", {640.0f, 360.0f}, {20.0f, 20.0f});
  const LocalPoint got =
      screenPointToLocalPoint(*middle->gameObject().getComponent<RectTransform>(),
                              {onScreen.x, onScreen.y}, world.local<engine::Screen>());
  EXPECT_TRUE(got.inside);
  EXPECT_NEAR(got.point.x, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace zorn::ui::testing
