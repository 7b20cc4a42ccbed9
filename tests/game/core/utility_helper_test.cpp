/*
 * Checks a set of static helpers for time text, angles, distances, cursor state and scene loading.
 * The first three are plain calculations and run without a world. The cursor and loading helpers
 * act on the world whose Scope is open, so those tests create worlds and open scopes before
 * calling them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/core/ks_UtilityHelper.h"
#include "platform/engine/world.h"

namespace zorn::game {
namespace {

TEST(UtilityHelper, GetTimeFormatRoundsHalvesAwayAndPadsToTwoDigits) {
  struct Case {
    float m, s;
    const char* expected;
  };
  // Minutes and seconds are rounded separately and nothing is carried over: 1.5 and 59.5 give
  // 02:60, not 03:00. A half rounds up, so 0.5 s becomes 01. Padding applies to the digits after
  // the sign, which makes -3 into -03.
  const std::vector<Case> cases = {
      {1, 5, "01:05"},        {125, 3, "125:03"},     {0, 0, "00:00"},   {1.5f, 59.5f, "02:60"},
      {2.49f, 0.5f, "02:01"}, {9.4f, 10.2f, "09:10"}, {0, -3, "00:-03"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ks_UtilityHelper::GetTimeFormat(c.m, c.s), c.expected) << c.m << " " << c.s;
}

TEST(UtilityHelper, GetTimeFormatOfAValueOutOfRangeIsAFixedText) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The limit lies below the integer range: 2e9 would fit a 32-bit int and is still replaced,
  // while 1e9 is shown.
  const std::vector<std::pair<float, float>> cases = {
      {nan, 0}, {0, nan}, {inf, 0}, {0, -inf}, {1e30f, 0}, {0, -1e30f}, {2e9f, 5},
  };
  for (const auto& [m, s] : cases)
    EXPECT_EQ(ks_UtilityHelper::GetTimeFormat(m, s), "--:--") << m << " " << s;
  // The largest values still shown as numbers.
  EXPECT_EQ(ks_UtilityHelper::GetTimeFormat(1e9f, -1e9f), "1000000000:-1000000000");
}

TEST(UtilityHelper, ClampAngleUnwindsOnceThenClamps) {
  struct Case {
    float ang, min, max, expected;
  };
  // At most one full turn is added or taken away before clamping. So -400 becomes -40, but 800
  // becomes 440 and not 80. Exactly 360 is left as it is, and 45 needs no turn and is cut to 30.
  const std::vector<Case> cases = {
      {-400, -90, 90, -40},  {370, -360, 360, 10},    {45, 0, 30, 30},
      {-45, -30, 30, -30},   {800, -1000, 1000, 440}, {-720, -1000, 1000, -360},
      {360, -360, 360, 360}, {20, -90, 90, 20},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ks_UtilityHelper::ClampAngle(c.ang, c.min, c.max), c.expected) << c.ang;
}

TEST(UtilityHelper, DistancesAgreeAndPlatformAnswersAreFixed) {
  const engine::Vector3 a{1, 2, 3};
  const engine::Vector3 b{4, 6, 3};
  // The points differ by 3, 4 and 0, which makes the distance exactly 5.
  EXPECT_FLOAT_EQ(ks_UtilityHelper::GetDistance(a, b), 5.0f);
  EXPECT_FLOAT_EQ(ks_UtilityHelper::Distance(a, b), 5.0f);
  EXPECT_TRUE(ks_UtilityHelper::isMobile());
  EXPECT_TRUE(ks_UtilityHelper::GetCursorState());
}

TEST(UtilityHelper, LockCursorHidesOrShowsPerWorldAndNeverConfines) {
  engine::World first;
  engine::World second;
  {
    engine::World::Scope scope(first);
    ks_UtilityHelper::LockCursor(true);
    EXPECT_FALSE(ks_UtilityHelper::CursorState().visible);
    // The lock mode stays None whether the cursor is hidden or shown, so only visibility changes.
    EXPECT_EQ(ks_UtilityHelper::CursorState().lockState, CursorLockMode::None);
  }
  // The second world is read by argument, as no scope is open for it, and hiding the cursor in the
  // first has not touched it.
  EXPECT_TRUE(ks_UtilityHelper::CursorState(second).visible);
  engine::World::Scope scope(first);
  ks_UtilityHelper::LockCursor(false);
  EXPECT_TRUE(ks_UtilityHelper::CursorState().visible);
  EXPECT_EQ(ks_UtilityHelper::CursorState().lockState, CursorLockMode::None);
}

TEST(UtilityHelper, LoadLevelReplacesTheSceneAsynchronously) {
  engine::WorldOptions options;
  options.sceneLoadFrames = 2;
  engine::World world(options);
  world.registerScene("Lobby", [](engine::World& w) { w.createObject("LobbyRoot"); });
  world.registerScene("Map", [](engine::World& w) { w.createObject("MapRoot"); });
  world.loadScene("Lobby");
  engine::World::Scope scope(world);
  std::shared_ptr<engine::SceneLoad> load = ks_UtilityHelper::LoadLevel("Map");
  ASSERT_TRUE(load);
  // The call returns before the load is finished, so the old scene stays active until frames have
  // been stepped.
  EXPECT_EQ(world.activeSceneName(), "Lobby");
  // The bound of three frames makes a load that does not finish in time fail the check below
  // instead of looping forever.
  for (int frame = 0; frame < 3 && !load->done(); ++frame) world.step(0.02);
  EXPECT_TRUE(load->done());
  EXPECT_EQ(world.activeSceneName(), "Map");
  EXPECT_FALSE(world.find("LobbyRoot"));
  EXPECT_TRUE(world.find("MapRoot"));
}

}  // namespace
}  // namespace zorn::game
