/*
 * Checks the object pool, which keeps a ring of ready-made objects per registered name and hands
 * them out in turn, reusing the oldest once the ring has gone round. The fixture registers one
 * ring of three bullets, and the tests call Instantiate and compare the returned handles with the
 * ring's own list. They cover placing and activating a reused member, members left under inactive
 * parents, destroyed members, and the error logs for unknown names and empty rings.
 */
#include <gtest/gtest.h>

#include "game/core/ks_ObjectPooling.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::game {
namespace {

class ObjectPool : public ::testing::Test {
 protected:
  ObjectPool() {
    world.createTemplate("Bullet");
    engine::Ref<engine::GameObject> object = world.createObject("Pool");
    // The object is inactive while the component is added, which holds back its creation step
    // until RegistreOnStart is filled in. On an active object the list would still be empty when
    // the rings are built.
    object->setActive(false);
    pool = object->addComponent<ks_ObjectPooling>();
    pool->RegistreOnStart = {{"bullet", "Bullet", 3}};
    object->setActive(true);  // creation: the rings are built
  }

  engine::World world;
  engine::World::Scope scope{world};
  engine::Ref<ks_ObjectPooling> pool;
};

TEST_F(ObjectPool, RingsAreBuiltAtCreationAsInactiveChildren) {
  ASSERT_EQ(pool->PoolObjectList.size(), 1u);
  const ks_ObjectPooling::PoolObject& ring = pool->PoolObjectList[0];
  EXPECT_EQ(ring.Name, "bullet");
  ASSERT_EQ(ring.PoolList.size(), 3u);
  for (const auto& member : ring.PoolList) {
    ASSERT_TRUE(member);
    // Members wait switched off under the pool until their turn comes.
    EXPECT_FALSE(member->activeSelf());
    EXPECT_EQ(member->transform().parent(), &pool->transform());
  }
  EXPECT_TRUE(ks_ObjectPooling::Instance() == pool);
}

TEST_F(ObjectPool, RingHandsOutInTurnAndWrapsToTheFirstMemberReplacedAtTheNewPose) {
  const engine::Quaternion turned = engine::quat::euler(0.0f, 90.0f, 0.0f);
  engine::Ref<engine::GameObject> first = pool->Instantiate("bullet", {1, 0, 0}, turned);
  engine::Ref<engine::GameObject> second = pool->Instantiate("bullet", {2, 0, 0}, turned);
  engine::Ref<engine::GameObject> third = pool->Instantiate("bullet", {3, 0, 0}, turned);
  ASSERT_TRUE(first && second && third);
  EXPECT_TRUE(first->activeSelf());
  EXPECT_FALSE(first == second);
  EXPECT_FALSE(second == third);

  // The ring has three members, so the fourth call returns the first one again although it was
  // never given back.
  engine::Ref<engine::GameObject> fourth =
      pool->Instantiate("bullet", {4, 5, 6}, engine::quat::identity);
  EXPECT_TRUE(fourth == first);
  EXPECT_NEAR(fourth->transform().position().x, 4.0f, 1e-5f);
  EXPECT_NEAR(fourth->transform().position().z, 6.0f, 1e-5f);
  // The rotation is replaced as well: this member was first handed out turned by 90 degrees.
  EXPECT_NEAR(engine::quat::angle(fourth->transform().rotation(), engine::quat::identity), 0.0f,
              1e-3f);
  // The index of the next member to hand out. Four calls on a ring of three move it 0, 1, 2, 0, 1.
  EXPECT_EQ(pool->PoolObjectList[0].CurrentPool, 1);
}

TEST_F(ObjectPool, AMemberUnderAnInactiveParentIsHandedOutActive) {
  struct Case {
    const char* name;
    bool poolActive;
    bool poolIsHome;  // else the member comes out at the scene root
  };
  const Case cases[] = {
      {"left on a hit object switched off since", true, true},
      {"the pool itself switched off", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a world of its own, so the parents switched off in one cannot affect the
    // other.
    engine::World caseWorld;
    engine::World::Scope caseScope{caseWorld};
    caseWorld.createTemplate("Decal");
    engine::Ref<engine::GameObject> object = caseWorld.createObject("Pool");
    engine::Ref<ks_ObjectPooling> decals = object->addComponent<ks_ObjectPooling>();
    // A ring of one, so the next Instantiate has to return this very member.
    decals->RegisterObject("decal", "Decal", 1);
    engine::Ref<engine::GameObject> member = decals->PoolObjectList[0].PoolList[0];
    engine::Ref<engine::GameObject> wall = caseWorld.createObject("Wall");
    member->transform().setParent(&wall->transform());
    // Switching off the wall makes the member inactive in the hierarchy; activating the member
    // alone would not bring it back.
    wall->setActive(false);
    object->setActive(c.poolActive);

    engine::Ref<engine::GameObject> g =
        decals->Instantiate("decal", {1, 2, 3}, engine::quat::identity);
    ASSERT_TRUE(g == member);
    EXPECT_TRUE(g->activeInHierarchy());
    // The member returns to the pool when the pool is active. Under an inactive pool it would
    // still be hidden, so in that case it is left without a parent.
    EXPECT_EQ(g->transform().parent(), c.poolIsHome ? &object->transform() : nullptr);
    EXPECT_NEAR(g->transform().position().y, 2.0f, 1e-5f);
  }
}

TEST_F(ObjectPool, UnknownNameLogsTheFixedLineAndGivesNone) {
  engine::LogCapture log;
  // The ring is called "bullet"; "Bullet" is the name of its template, and lookup goes by ring
  // name.
  EXPECT_FALSE(
      pool->Instantiate("Bullet", {}, engine::quat::identity));  // names are case-sensitive
  EXPECT_TRUE(
      log.contains(engine::LogLevel::Error, "Object Bullet has not been register for pooling."));
}

TEST_F(ObjectPool, DestroyedMemberIsReplacedAtItsTurn) {
  // Three calls go once round the ring, so the next turn falls on the first member, which is
  // destroyed below.
  engine::Ref<engine::GameObject> first = pool->Instantiate("bullet", {}, engine::quat::identity);
  pool->Instantiate("bullet", {}, engine::quat::identity);
  pool->Instantiate("bullet", {}, engine::quat::identity);
  world.destroy(first);
  // The destruction completes during the step, after which the old handle tests false.
  world.step(0.02);
  ASSERT_FALSE(first);

  engine::Ref<engine::GameObject> replacement =
      pool->Instantiate("bullet", {7, 0, 0}, engine::quat::identity);
  ASSERT_TRUE(replacement);
  EXPECT_TRUE(replacement->activeSelf());
  EXPECT_EQ(replacement->transform().parent(), &pool->transform());
  EXPECT_NEAR(replacement->transform().position().x, 7.0f, 1e-5f);
  // The new object takes over the dead member's place in the ring, so the size stays at 3 and the
  // order is kept.
  EXPECT_TRUE(pool->PoolObjectList[0].PoolList[0] == replacement);
  EXPECT_EQ(pool->PoolObjectList[0].PoolList.size(), 3u);
}

TEST_F(ObjectPool, LookupFindsTheFirstRingOfANameAndAnEmptyRingGivesNone) {
  // A second ring may share a name, but lookup stops at the first match, so this one is not used.
  pool->RegisterObject("bullet", "Bullet", 1);
  engine::Ref<engine::GameObject> member = pool->Instantiate("bullet", {}, engine::quat::identity);
  EXPECT_TRUE(member == pool->PoolObjectList[0].PoolList[0]);

  // A ring of zero members has nothing to hand out or wrap around to; the call has to log an error
  // and return an empty reference.
  pool->RegisterObject("empty", "Bullet", 0);
  engine::LogCapture log;
  EXPECT_FALSE(pool->Instantiate("empty", {}, engine::quat::identity));
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "Pool ring empty has no members."));
}

}  // namespace
}  // namespace zorn::game
