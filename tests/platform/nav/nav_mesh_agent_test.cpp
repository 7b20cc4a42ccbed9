/*
 * Runs NavMeshAgent components inside a World and checks that they, their objects' transforms and
 * the crowd behind NavMeshSystem agree. The system needs its mesh first; adding the component then
 * places an agent where the object stands. World::step advances the crowd and carries its
 * positions over to the transforms. The crowd may step less often than the world, so a transform
 * can trail its agent's nextPosition.
 */
#include "platform/nav/nav_mesh_agent.h"

#include "platform/engine/world.h"
#include "tests/platform/nav/nav_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zorn::nav {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::World;

constexpr double kFrame = 1.0 / 30.0;

class AgentComponent : public ::testing::Test {
 protected:
  // The mesh has to be there before the first spawn, as a component added without one gets no
  // agent. world is declared further down but is already constructed when this body runs.
  AgentComponent() { NavMeshSystem::of(world).setMesh(testing::buildMapMesh("test")); }

  Ref<NavMeshAgent> spawn(const Vector3& position) {
    Ref<GameObject> object = world.createObject("bot");
    // Set before the component is added, otherwise the agent would be placed at the object's old
    // position.
    object->transform().setPosition(position);
    return object->addComponent<NavMeshAgent>();
  }
  void run(double seconds) {
    // Steps whole frames until the time is covered, so it can run past it by part of a frame.
    for (double t = 0.0; t < seconds; t += kFrame) world.step(kFrame);
  }

  World world;
};

TEST_F(AgentComponent, CarriesItsObjectAroundTheWallToTheGoal) {
  Ref<NavMeshAgent> agent = spawn({0.0f, 0.0f, -6.0f});
  agent->stoppingDistance = 0.5f;
  ASSERT_TRUE(agent->isOnNavMesh());
  ASSERT_TRUE(agent->setDestination({0.0f, 0.0f, 2.0f}));
  EXPECT_TRUE(agent->pathPending());
  run(12.0);
  const Vector3 at = agent->transform().position();
  EXPECT_NEAR(std::hypot(at.x, at.z - 2.0f), 0.5f, 0.25f);
  EXPECT_EQ(agent->pathStatus(), PathStatus::Complete);
  EXPECT_LE(agent->remainingDistance(), 0.55f);
  // It came round the wall from the south, so it faces roughly north at the end.
  EXPECT_GT((agent->transform().rotation() * engine::vec3::forward).z, 0.0f);
}

TEST_F(AgentComponent, FieldsChangedByGameCodeTakeEffectNextFrame) {
  Ref<NavMeshAgent> agent = spawn({-8.0f, 0.0f, -8.0f});
  agent->setDestination({-8.0f, 0.0f, 8.0f});
  run(1.0);
  // speed is a plain field, so no call announces the change; the component has to pick it up
  // during a step. Two seconds leave time to slow down.
  agent->speed = 1.0f;
  run(2.0);
  EXPECT_NEAR(engine::magnitude(agent->velocity()), 1.0f, 0.05f);
}

TEST_F(AgentComponent, FacingSetByGameCodeHoldsWhileStandingStill) {
  Ref<NavMeshAgent> agent = spawn({-8.0f, 0.0f, -8.0f});
  // The agent is standing on the mesh before the facing is changed, so the later frames show
  // whether the crowd's own rotation would overwrite it.
  run(0.1);
  const engine::Quaternion aside = engine::quat::euler(0.0f, 90.0f, 0.0f);
  agent->transform().setRotation(aside);
  run(0.5);
  EXPECT_LT(engine::quat::angle(agent->transform().rotation(), aside), 0.1f);
}

TEST_F(AgentComponent, DisablingOrDestroyingTakesTheAgentOffTheMesh) {
  Ref<NavMeshAgent> first = spawn({-8.0f, 0.0f, -8.0f});
  Ref<NavMeshAgent> second = spawn({8.0f, 0.0f, 8.0f});
  NavAgents& agents = *NavMeshSystem::of(world).agents();
  EXPECT_EQ(agents.count(), 2);
  first->setEnabled(false);
  EXPECT_EQ(agents.count(), 1);
  EXPECT_FALSE(first->isOnNavMesh());
  first->setEnabled(true);
  EXPECT_EQ(agents.count(), 2);
  world.destroy(second->gameObject().ref());
  // The count is checked after a step, not as soon as destroy returns; the test promises no more
  // than that.
  world.step(kFrame);
  EXPECT_EQ(agents.count(), 1);
}

TEST_F(AgentComponent, EveryInstanceOfATemplateGetsItsOwnAgent) {
  Ref<GameObject> bot = world.createTemplate("Bot");
  bot->addComponent<NavMeshAgent>()->speed = 2.0f;
  Ref<GameObject> a = world.instantiate("Bot", {-8.0f, 0.0f, -8.0f}, engine::quat::identity);
  Ref<GameObject> b = world.instantiate("Bot", {8.0f, 0.0f, 8.0f}, engine::quat::identity);
  // Two, not three: the template carries the component as well but puts no agent on the mesh.
  EXPECT_EQ(NavMeshSystem::of(world).agents()->count(), 2);
  ASSERT_TRUE(a->getComponent<NavMeshAgent>()->setDestination({-8.0f, 0.0f, 0.0f}));
  run(1.0);
  // At 2 m/s the first bot can get from z = -8 to about -6 in a second, while the other, given no
  // destination, must not move.
  EXPECT_GT(a->transform().position().z, -7.0f);
  EXPECT_NEAR(b->transform().position().z, 8.0f, 0.01f);
  EXPECT_EQ(b->getComponent<NavMeshAgent>()->speed, 2.0f);
}

TEST_F(AgentComponent, NewMeshPlacesAgentsAgain) {
  Ref<NavMeshAgent> agent = spawn({-8.0f, 0.0f, 0.0f});
  agent->setDestination({-8.0f, 0.0f, 8.0f});
  // The agent's spot at (-8, 0, 0) lies on the new west floor too, so it is placed again without a
  // step. Its path belonged to the old mesh and is gone.
  NavMeshSystem::of(world).setMesh(testing::buildMesh(testing::twoIslands()));
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->hasPath());
  EXPECT_TRUE(agent->setDestination({8.0f, 0.0f, 0.0f}));
  run(0.2);
  EXPECT_EQ(agent->pathStatus(), PathStatus::Partial);
}

// The crowd steps at its own rate; frames in between carry the transform
// smoothly between the crowd's last two positions, never ahead of the agent.
TEST_F(AgentComponent, TransformGlidesBetweenCrowdStepsBehindTheAgent) {
  constexpr double kSixtieth = 1.0 / 60.0;
  // The numbers below rest on the default rate of 20 steps a second, which makes three frames to
  // each crowd step.
  ASSERT_EQ(NavMeshSystem::of(world).crowdRate(), NavMeshSystem::kCrowdRate);
  Ref<NavMeshAgent> agent = spawn({-8.0f, 0.0f, -8.0f});
  agent->setDestination({-8.0f, 0.0f, 8.0f});
  for (int i = 0; i < 60; ++i) world.step(kSixtieth);  // up to speed
  int agentMoves = 0;
  float shortest = 1e9f, longest = 0.0f;
  for (int i = 0; i < 60; ++i) {
    const Vector3 before = agent->transform().position();
    const Vector3 agentBefore = agent->nextPosition();
    world.step(kSixtieth);
    const float step = engine::distance(before, agent->transform().position());
    shortest = std::min(shortest, step);
    longest = std::max(longest, step);
    // nextPosition changes only when the crowd steps, so this counts crowd steps, not frames.
    agentMoves += engine::distance(agentBefore, agent->nextPosition()) > 1e-4f;
    // Trails the crowd by at most one of its steps at full speed.
    EXPECT_LE(agent->transform().position().z, agent->nextPosition().z + 1e-4f);
    EXPECT_GE(agent->transform().position().z,
              agent->nextPosition().z - agent->speed / NavMeshSystem::kCrowdRate - 0.01f);
  }
  EXPECT_EQ(agentMoves, 20);            // 20 crowd steps in a second of 60 frames
  // Without the glide two frames in three would not move at all, and the shortest step would be 0.
  EXPECT_GT(shortest, 0.5f * longest);  // every frame moves, none jumps
}

TEST_F(AgentComponent, CrowdRateZeroStepsEveryFrame) {
  NavMeshSystem::of(world).setCrowdRate(0.0);
  Ref<NavMeshAgent> agent = spawn({-8.0f, 0.0f, -8.0f});
  agent->setDestination({-8.0f, 0.0f, 8.0f});
  run(1.0);
  // With a crowd step in every frame there is nothing to glide between, so the two positions are
  // exactly equal.
  EXPECT_EQ(agent->transform().position(), agent->nextPosition());
  EXPECT_GT(agent->transform().position().z, -6.0f);
}

TEST(AgentComponentWithoutMesh, WarnsAndStaysPut) {
  World world;
  // Capturing starts before the component is added, because that is when the warning is given.
  engine::LogCapture log;
  Ref<GameObject> object = world.createObject("bot");
  Ref<NavMeshAgent> agent = object->addComponent<NavMeshAgent>();
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "has no navigation mesh"));
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->setDestination({1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(agent->pathStatus(), PathStatus::Invalid);
  world.step(kFrame);
  EXPECT_EQ(object->transform().position(), Vector3(0.0f));
  // Queries made without a mesh answer with an empty result or an Invalid path, so callers need
  // not check for a mesh first.
  EXPECT_FALSE(NavMeshSystem::of(world).samplePosition(Vector3(0.0f), 5.0f));
  EXPECT_EQ(NavMeshSystem::of(world).findPath(Vector3(0.0f), Vector3(1.0f)).status,
            PathStatus::Invalid);
}

}  // namespace
}  // namespace zorn::nav
