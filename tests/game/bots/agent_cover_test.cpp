// Where a bot takes cover and when it leaves it: behind the piece of cover
// from its threat, and round an enemy who stays hidden; and a destination
// that something else changed is set again.

#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "tests/game/bots/agent_fixture.h"

namespace zorn::game::testing {
namespace {

TEST_F(AgentFixture, ABotTakesTheSideOfACrateAwayFromItsThreat) {
  // A crate 10 m ahead with a cover point on either side of it.
  Ref<ks_AICoverPoint> nearSide = AddCover(ground + Vector3{0.0f, 0.0f, 8.7f}, true);
  Ref<ks_AICoverPoint> farSide = AddCover(ground + Vector3{0.0f, 0.0f, 11.3f}, true);
  struct Case {
    const char* name;
    float threatZ;  // [m] ahead of the bot
    bool fromAHit;  // only the hit's origin is known
    ks_AICoverPoint* expected;
  };
  const Case cases[] = {
      {"an enemy beyond the crate", 25.0f, false, nearSide.get()},
      {"an enemy behind the bot", -10.0f, false, farSide.get()},
      {"a shot from beyond the crate", 25.0f, true, nearSide.get()},
      {"a shot from behind", -10.0f, true, farSide.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    agent->CoverPoint = nullptr;
    agent->Target = nullptr;
    agent->LastHitDirection = Vector3{0.0f};
    const Vector3 threat = ground + Vector3{0.0f, 0.0f, c.threatZ};
    if (c.fromAHit) {
      agent->LastHitDirection = threat;
    } else {
      target->transform().setPosition(threat);
      agent->Target = target;
    }
    ASSERT_TRUE(agent->Cover(false, false));
    EXPECT_EQ(agent->CoverPoint.get(), c.expected);
  }
}

TEST_F(AgentFixture, ASwitchOfCoverGoesToAnotherCrateNotRoundThisOne) {
  // A crate just ahead with a point on either side, and a second crate 5 m off.
  Ref<ks_AICoverPoint> nearSide = AddCover(ground + Vector3{0.0f, 0.0f, 0.5f});
  Ref<ks_AICoverPoint> farSide = AddCover(ground + Vector3{0.0f, 0.0f, 3.0f});
  Ref<ks_AICoverPoint> otherCrate = AddCover(ground + Vector3{5.0f, 0.0f, 1.0f});
  PlaceTarget(-10.0f);
  ASSERT_TRUE(agent->Cover(false, false));
  ASSERT_EQ(agent->CoverPoint.get(), farSide.get());
  run(0.2);
  ASSERT_TRUE(agent->Cover(true, false));
  EXPECT_EQ(agent->CoverPoint.get(), otherCrate.get());
  EXPECT_NE(agent->CoverPoint.get(), nearSide.get());
}

TEST_F(AgentFixture, ABotInCoverFlanksAnEnemyWhoStaysHidden) {
  Ref<ks_AICoverPoint> here = AddCover(ground + Vector3{0.0f, 0.0f, 0.5f});
  Ref<ks_AICoverPoint> byTheEnemy = AddCover(ground + Vector3{3.0f, 0.0f, 29.0f});
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden behind a wall" : "in the open");
    Ref<GameObject> wall;
    if (hidden) {
      wall = world.createObject("Wall");
      wall->transform().setPosition(ground + Vector3{0.0f, 1.5f, 15.0f});
      wall->addComponent<physics::BoxCollider>()->size = Vector3{8.0f, 3.0f, 0.4f};
      physics::PhysicsSystem::of(world).flush();
    }
    // Beyond the look range: the bot holds its cover and fires when it can.
    PlaceTarget(30.0f);
    ASSERT_TRUE(agent->Cover(false, false));
    ASSERT_EQ(agent->CoverPoint.get(), here.get());
    run(5.0);
    EXPECT_EQ(agent->CoverPoint.get(), hidden ? byTheEnemy.get() : here.get());
    if (wall) world.destroyImmediate(wall);
    agent->transform().setPosition(ground);
    navAgent->warp(ground);
  }
}

TEST_F(AgentFixture, ADestinationSomethingElseChangedIsSetAgain) {
  PlaceTarget(20.0f);
  agent->Follow();
  const Vector3 there = navAgent->destination();
  ASSERT_LT(glm::distance(there, target->transform().position()), 1.0f);
  // A kit errand sends the agent elsewhere, then lets go.
  navAgent->setDestination(ground + Vector3{-10.0f, 0.0f, 0.0f});
  agent->Follow();
  EXPECT_LT(glm::distance(navAgent->destination(), there), 0.5f);
}

}  // namespace
}  // namespace zorn::game::testing
