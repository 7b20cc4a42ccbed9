// The dead player's body as a ragdoll on the test range: it leaves the
// player, its bones go dynamic, it falls to the floor and settles there, and
// the push of its last velocity lands at the bones, capped, so no velocity
// flings it across the map.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/player/ks_BodyPart.h"
#include "game/player/ks_Ragdoll.h"
#include "platform/physics/rigidbody.h"
#include "tests/game/player/player_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::Ref;

class PlayerRagdoll : public PlayerWorld {
 protected:
  Ref<ks_BodyPartManager> body() {
    ks_FirstPersonController& p = spawn({0.0f, 0.0f, -8.0f});
    AddPlayerBody(p.gameObject());
    run(0.1);
    Ref<ks_BodyPartManager> manager =
        p.gameObject().getComponentInChildren<ks_BodyPartManager>(true);
    // Hidden on the local player until its death shows it.
    if (manager) manager->gameObject().setActive(true);
    return manager;
  }
};

TEST_F(PlayerRagdoll, TheBodyFallsToTheFloorAndSettlesWithItsPushCapped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Vector3 velocity;
    float mostTravel;  // [Units: m] of the pelvis along the ground (a collapse alone: ~1)
  };
  for (const Case& c :
       {Case{"standing", {0.0f, 0.0f, 0.0f}, 1.5f}, Case{"running", {0.0f, 0.0f, 6.0f}, 4.0f},
        Case{"wild velocity", {0.0f, 0.0f, 1.0e6f}, 6.0f},
        Case{"non-finite velocity", {nan, 0.0f, nan}, 1.5f}}) {
    SCOPED_TRACE(c.name);
    Ref<ks_BodyPartManager> manager = body();
    ASSERT_TRUE(manager && manager->PelvisBone);
    const Vector3 start = manager->PelvisBone->transform().position();
    manager->Velocity = c.velocity;
    manager->Ragdolled(start, false);
    // The dead player's object goes; its body stays.
    world.destroy(player->gameObject().ref());

    Ref<ks_Ragdoll> ragdoll = manager->getComponent<ks_Ragdoll>();
    ASSERT_TRUE(ragdoll);
    EXPECT_TRUE(ragdoll->isReleased());
    EXPECT_TRUE(manager->isDetached());
    for (const Ref<physics::Rigidbody>& bone : ragdoll->m_Rigidbodies) {
      ASSERT_TRUE(bone);
      EXPECT_FALSE(bone->isKinematic);
    }
    run(0.5);
    EXPECT_FALSE(ragdoll->isSettled()) << "the body hung in the air";
    EXPECT_TRUE(runUntil(8.0, [&] { return ragdoll->isSettled(); }));

    const Vector3 rest = manager->PelvisBone->transform().position();
    ASSERT_TRUE(engine::mathf::isFinite(rest));
    EXPECT_LT(rest.y, start.y - 0.3f) << "did not fall";
    EXPECT_GT(rest.y, -0.05f) << "fell through the floor";
    const float travel = std::hypot(rest.x - start.x, rest.z - start.z);
    EXPECT_LE(travel, c.mostTravel);
    world.destroy(manager->gameObject().ref());
    run(0.1);
  }
}

TEST_F(PlayerRagdoll, AFrameOfNoTimePushesNothingAndASecondReleaseIsIgnored) {
  Ref<ks_BodyPartManager> manager = body();
  ASSERT_TRUE(manager);
  manager->transform().setParent(nullptr, true);
  world.destroy(player->gameObject().ref());
  run(0.05);
  Ref<ks_Ragdoll> ragdoll = manager->gameObject().addComponent<ks_Ragdoll>();
  // Collected from the bones below it.
  EXPECT_EQ(ragdoll->m_Rigidbodies.size(), manager->mRigidBody.size());
  ragdoll->m_velocity = Vector3{0.0f, 0.0f, 50.0f};
  world.step(0.0);
  ragdoll->Release();
  ASSERT_TRUE(ragdoll->isReleased());
  run(0.05);
  for (const Ref<physics::Rigidbody>& bone : ragdoll->m_Rigidbodies)
    EXPECT_LT(std::abs(bone->velocity().z), 0.5f);
  ragdoll->m_velocity = Vector3{0.0f, 0.0f, 50.0f};
  ragdoll->Release();
  run(0.05);
  for (const Ref<physics::Rigidbody>& bone : ragdoll->m_Rigidbodies)
    EXPECT_LT(std::abs(bone->velocity().z), 0.5f);
}

}  // namespace
}  // namespace zorn::game::testing
