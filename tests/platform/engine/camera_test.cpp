// Cameras: which one renders, where a world point lands on the screen and
// the rays back out of it, checked against points worked out by hand.

#include "platform/engine/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/world.h"

namespace zorn::engine {
namespace {

// Members are initialised in the order they are declared, so the world must stay first: the eye is
// created in it and the camera is added to the eye.
struct CameraTest : ::testing::Test {
  World world;
  Ref<GameObject> eye = world.createObject("Eye");
  Ref<Camera> camera = eye->addComponent<Camera>();

  void SetUp() override {
    // Twice as wide as high: with the 90 degree field of view below, the view at depth d reaches d
    // up and 2d to the side.
    world.local<Screen>() = Screen{800, 400};
    camera->fieldOfView = 90.0f;  // tan(45) = 1: a point at depth d, height d is on the top edge
  }
};

struct ScreenCase {
  const char* what;
  Vector3 eyePosition;
  Vector3 eyeAngles;
  Vector3 world;
  Vector3 screen;  // pixels and depth
};

TEST_F(CameraTest, WorldPointsLandOnTheirPixelsWithTheirDepth) {
  // For {-5, -2.5, 5} the half width is 10 and the half height 5, so both come to -0.5 of the way
  // to the edge: x = 400 - 200 = 200 and y = 200 - 100 = 100. Turned right by 90 degrees, {4, 0,
  // 4} is 4 deep and 4 to the left, -0.5 of the half width of 8, so again x = 200.
  const ScreenCase cases[] = {
      {"straight ahead is the middle", {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {400, 200, 10}},
      {"top edge at 45 degrees up", {0, 0, 0}, {0, 0, 0}, {0, 5, 5}, {400, 400, 5}},
      {"right edge at twice the height", {0, 0, 0}, {0, 0, 0}, {10, 0, 5}, {800, 200, 5}},
      {"left half is left", {0, 0, 0}, {0, 0, 0}, {-5, -2.5f, 5}, {200, 100, 5}},
      {"moved eye", {3, 2, -4}, {0, 0, 0}, {3, 2, 6}, {400, 200, 10}},
      {"turned right: +X ahead", {0, 0, 0}, {0, 90, 0}, {7, 0, 0}, {400, 200, 7}},
      {"turned right: +Z to the left", {0, 0, 0}, {0, 90, 0}, {4, 0, 4}, {200, 200, 4}},
      {"pitched down: below ahead", {0, 0, 0}, {90, 0, 0}, {0, -6, 0}, {400, 200, 6}},
      {"behind has negative depth", {0, 0, 0}, {0, 0, 0}, {0, 0, -3}, {400, 200, -3}},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both position and angles are set in each case, so no pose carries over from the one before.
    eye->transform().setPosition(c.eyePosition);
    eye->transform().setEulerAngles(c.eyeAngles);
    const Vector3 got = camera->worldToScreenPoint(c.world);
    EXPECT_NEAR(got.x, c.screen.x, 0.05f);
    EXPECT_NEAR(got.y, c.screen.y, 0.05f);
    EXPECT_NEAR(got.z, c.screen.z, 1e-4f);
  }
}

TEST_F(CameraTest, ScreenRaysPassThroughThePointsThatLandThere) {
  eye->transform().setPosition({1, 2, 3});
  eye->transform().setEulerAngles({10, 30, 0});
  const Ray middle = camera->screenPointToRay({400, 200});
  EXPECT_NEAR(glm::dot(middle.direction, camera->forward()), 1.0f, 1e-5f);
  EXPECT_EQ(camera->viewRay().origin, camera->position());
  for (const Vector2 pixel : {Vector2{0, 0}, Vector2{800, 400}, Vector2{123, 321}}) {
    const Ray ray = camera->screenPointToRay(pixel);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    // Any point along the ray must land on the pixel it came from; 12 is an arbitrary distance.
    // The positive depth checked below shows that the ray leaves forwards.
    const Vector3 back = camera->worldToScreenPoint(ray.origin + ray.direction * 12.0f);
    EXPECT_NEAR(back.x, pixel.x, 0.05f);
    EXPECT_NEAR(back.y, pixel.y, 0.05f);
    EXPECT_GT(back.z, 0.0f);
  }
}

TEST_F(CameraTest, TheEnabledCameraOfHighestDepthRendersAndMakeCurrentTakesOver) {
  EXPECT_EQ(Camera::current(world), camera);
  Ref<GameObject> spectator = world.createObject("Spectator");
  Ref<Camera> other = spectator->addComponent<Camera>();
  other->depth = -1.0f;
  EXPECT_EQ(Camera::current(world), camera);
  // Taking over works by depth: the camera ends up above the one that was current, as the
  // comparison below shows.
  other->makeCurrent();
  EXPECT_EQ(Camera::current(world), other);
  EXPECT_GT(other->depth, camera->depth);

  other->setEnabled(false);
  EXPECT_EQ(Camera::current(world), camera);
  other->setEnabled(true);
  // An inactive object takes its camera out just as disabling the component does. The raised depth
  // is kept, so the camera wins again once it is back.
  spectator->setActive(false);
  EXPECT_EQ(Camera::current(world), camera);
  spectator->setActive(true);
  EXPECT_EQ(Camera::current(world), other);

  world.destroy(spectator);
  // A step of zero length carries out the destruction without moving time on.
  world.step(0.0);
  EXPECT_EQ(Camera::current(world), camera);
  camera->setEnabled(false);
  EXPECT_FALSE(Camera::current(world));
}

TEST_F(CameraTest, AFieldOfViewOutOfRangeStillProjectsFinitely) {
  for (const float fov : {0.0f, -5.0f, 500.0f, std::nanf("")}) {
    camera->fieldOfView = fov;
    const Vector3 got = camera->worldToScreenPoint({1, 1, 5});
    EXPECT_TRUE(mathf::isFinite(got)) << fov;
  }
  // This point lies at depth zero, where a plain perspective division would divide by zero. The
  // field of view is still the NaN from the loop's last round.
  const Vector3 inPlane = camera->worldToScreenPoint({1, 0, 0});
  EXPECT_TRUE(mathf::isFinite(inPlane));
  EXPECT_FLOAT_EQ(inPlane.z, 0.0f);
}

}  // namespace
}  // namespace zorn::engine
