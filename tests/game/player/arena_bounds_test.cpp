// Nobody leaves the shipped arena alive by its jump pads: launched at a run
// toward the nearest outer wall, a player comes down inside it.

#include <gtest/gtest.h>

#include "tests/game/player/player_fixture.h"

namespace zorn::game::testing {
namespace {

const map::MapData& arenaMap() {
  static const map::MapData arena = [] {
    map::MapLoadResult loaded =
        map::loadMap(std::string(ZORN_SOURCE_DIR) + "/content/maps/arena.json");
    EXPECT_TRUE(loaded.ok()) << loaded.error.message();
    return loaded.ok() ? std::move(*loaded.map) : map::MapData{};
  }();
  return arena;
}

class ArenaPlayer : public PlayerWorld {
 protected:
  ArenaPlayer() : PlayerWorld(arenaMap()) {}
};

TEST_F(ArenaPlayer, AJumpPadNeverThrowsARunnerOverTheOuterWalls) {
  constexpr float kInside = 40.0f;  // [m] the outer walls' inner faces
  const std::vector<const map::MapObject*> pads = arenaMap().objectsOf("JumpPad");
  ASSERT_EQ(pads.size(), 2u);
  for (const map::MapObject* pad : pads) {
    // Toward the two nearest walls and the corner between them.
    const float toward = pad->position.x < 0.0f ? 180.0f : 0.0f;
    for (const float yaw : {toward, toward + 45.0f, toward + 90.0f}) {
      const Vector3 heading = engine::quat::euler(0.0f, yaw, 0.0f) * engine::vec3::forward;
      // Bouncing on the pad's edge nearest the wall, the stick pushed as it
      // lands: the launch carries the full run.
      ks_FirstPersonController& p =
          spawn(Vector3{pad->position.x, 0.0f, pad->position.z} + heading * 0.9f, yaw);
      ASSERT_TRUE(runUntil(4.0, [&] { return p.hasPlatformJump; })) << pad->name;
      stick(0.0f, 1.0f);
      bool launched = false;
      float farthest = 0.0f;
      for (double t = 0.0; t < 4.0; t += kFrame) {
        world.step(kFrame);
        launched = launched || position().y > 5.0f;
        farthest = std::max({farthest, std::abs(position().x), std::abs(position().z)});
      }
      EXPECT_TRUE(launched) << pad->name << " at yaw " << yaw;
      EXPECT_LT(farthest, kInside) << pad->name << " at yaw " << yaw;
      EXPECT_TRUE(p.isGrounded()) << pad->name << " at yaw " << yaw;
      stick(0.0f, 0.0f);
      world.destroy(p.transform().root().gameObject().ref());
      run(0.1);
    }
  }
}

}  // namespace
}  // namespace zorn::game::testing
