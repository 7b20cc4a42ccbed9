/*
 * Drives NavAgents directly, without a World, and checks paths, motion limits, avoidance and the
 * lifetime of handles. An agent is known by the handle that add returns. setDestination only files
 * a request; update works out the path and moves the agents, so the tests step by a fixed time and
 * then read the state back. Getters such as position return an optional, which is empty once the
 * agent is removed. The test map's mesh is built once for the suite and only read, while each test
 * makes its own NavAgents on it.
 */
#include "platform/nav/nav_agents.h"

#include "tests/platform/nav/nav_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace zorn::nav {
namespace {

// A fixed step keeps the runs repeatable and turns counts into time: 300 updates are 10 s.
constexpr float kStep = 1.0f / 30.0f;

// The test map (see nav_mesh_test.cpp): its 10 m wall spans x = -5..5 at z = -2.
class AgentsOnTestMap : public ::testing::Test {
 protected:
  // Built once for all tests of the suite. release() hands the mesh to the static pointer, so
  // TearDownTestSuite has to delete it; each NavAgents is local to a test and is gone by then.
  static void SetUpTestSuite() { mesh_ = testing::buildMapMesh("test").release(); }
  static void TearDownTestSuite() {
    delete mesh_;
    mesh_ = nullptr;
  }
  static const NavMesh& mesh() { return *mesh_; }

  // Steps until `done` holds or `seconds` pass; returns the steps taken.
  template <typename Done>
  static int stepUntil(NavAgents& agents, float seconds, Done done) {
    // Time is the step count times kStep, not a running sum, so rounding does not build up. `done`
    // is asked before each update: if it holds at the start, no step is taken. A `done` that is
    // always false simply lets the time pass.
    int steps = 0;
    while (steps * kStep < seconds && !done()) {
      agents.update(kStep);
      ++steps;
    }
    return steps;
  }

 private:
  static NavMesh* mesh_;
};
NavMesh* AgentsOnTestMap::mesh_ = nullptr;

// The mesh floats up to one voxel (0.1 m) above the floor, so arrival is
// judged across the ground.
float flatDistance(const Vector3& a, const Vector3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// Looks at the ground plan only: x between -5 and 5, z between -2.25 and -1.75. Height is ignored,
// so a point above the wall counts as inside too.
bool insideWall(const Vector3& p) {
  return std::abs(p.x) < 5.0f && std::abs(p.z + 2.0f) < 0.25f;
}

// Start and goal face each other across the wall, so the straight line between them runs through
// it and a correct path has to go round an end.
TEST_F(AgentsOnTestMap, WalksAroundTheWallAndHaltsAtItsStoppingDistance) {
  NavAgents agents(mesh());
  AgentParams params;
  params.speed = 3.5f;
  params.acceleration = 8.0f;
  params.stoppingDistance = 1.0f;
  const AgentHandle agent = agents.add({0.0f, 0.0f, -6.0f}, params);
  ASSERT_FALSE(agent.isNone());
  const Vector3 goal{0.0f, 0.0f, 2.0f};
  ASSERT_TRUE(agents.setDestination(agent, goal));

  float topSpeed = 0.0f;
  bool crossedWall = false;
  // The predicate also serves as a probe, noting top speed and any wall crossing before each step.
  // It asks for both nearness and near standstill; nearness alone would end the run while the
  // agent is still braking. It cannot hold before the first update, as the remaining distance is
  // infinite while the path is pending.
  stepUntil(agents, 20.0f, [&] {
    topSpeed = std::max(topSpeed, engine::magnitude(agents.velocity(agent).value()));
    crossedWall = crossedWall || insideWall(agents.position(agent).value());
    return agents.remainingDistance(agent) <= params.stoppingDistance &&
           engine::magnitude(agents.velocity(agent).value()) < 0.05f;
  });
  const Vector3 end = agents.position(agent).value();
  EXPECT_FALSE(crossedWall);
  EXPECT_EQ(agents.pathStatus(agent), PathStatus::Complete);
  EXPECT_TRUE(agents.hasPath(agent));
  EXPECT_LE(agents.remainingDistance(agent), params.stoppingDistance + 0.05f);
  // Braked to a halt at the stopping distance rather than overshooting to the goal.
  EXPECT_NEAR(flatDistance(end, goal), params.stoppingDistance, 0.25f);
  EXPECT_LE(topSpeed, params.speed + 0.01f);
  // The lower bound shows that the agent really got up to speed, without which the upper bound
  // would prove little.
  EXPECT_GT(topSpeed, params.speed * 0.9f);
  EXPECT_GT(end.z, -2.0f);  // on the far side of the wall
}

TEST_F(AgentsOnTestMap, PathIsPendingUntilTheFirstUpdate) {
  NavAgents agents(mesh());
  const AgentHandle agent = agents.add({0.0f, 0.0f, -6.0f});
  EXPECT_FALSE(agents.hasPath(agent));
  EXPECT_EQ(agents.pathStatus(agent), PathStatus::Invalid);
  ASSERT_TRUE(agents.setDestination(agent, {0.0f, 0.0f, 2.0f}));
  EXPECT_TRUE(agents.pathPending(agent));
  // Infinity keeps a waiting agent from looking as if it had arrived to code that compares the
  // remaining distance with a stopping distance.
  EXPECT_TRUE(std::isinf(agents.remainingDistance(agent)));
  agents.update(kStep);
  EXPECT_FALSE(agents.pathPending(agent));
  EXPECT_EQ(agents.pathStatus(agent), PathStatus::Complete);
  // The straight line is 8 m, but the way leads round an end of the wall. From (0, -6) to (5, -2)
  // is about 6.4 m and from there to (0, 2) another 6.4, so 12.8 m plus some clearance.
  EXPECT_GT(agents.remainingDistance(agent), 12.0f);
  EXPECT_LT(agents.remainingDistance(agent), 16.0f);
}

TEST_F(AgentsOnTestMap, FollowingAMovingTargetKeepsTheRemainingDistanceKnown) {
  NavAgents agents(mesh());
  AgentParams params;
  params.stoppingDistance = 3.0f;
  const AgentHandle agent = agents.add({0.0f, 0.0f, -6.0f}, params);
  Vector3 target{-1.0f, 0.0f, 2.0f};
  agents.setDestination(agent, target);
  agents.update(kStep);
  float previous = agents.remainingDistance(agent);
  int closing = 0;
  for (int i = 0; i < 300; ++i) {
    // Over 300 frames the target moves about 1.5 m, from x = -1 to x = 0.495.
    target.x = -1.0f + 0.005f * static_cast<float>(i);  // the target drifts a little every frame
    ASSERT_TRUE(agents.setDestination(agent, target));
    // Read between the new request and the update that serves it. If a new destination threw away
    // the old path at once, this would be infinite in every frame and a follower could never tell
    // how near it is.
    const float remaining = agents.remainingDistance(agent);
    ASSERT_TRUE(std::isfinite(remaining)) << "frame " << i;
    closing += remaining < previous;
    previous = remaining;
    agents.update(kStep);
  }
  // Not every frame has to close in, because the agent stands still once it is within 3 m of the
  // target.
  EXPECT_GT(closing, 100);
  EXPECT_LE(agents.remainingDistance(agent), 3.1f);
  EXPECT_EQ(agents.pathStatus(agent), PathStatus::Complete);
}

TEST_F(AgentsOnTestMap, SpeedUpIsBoundByTheAcceleration) {
  NavAgents agents(mesh());
  AgentParams params;
  params.acceleration = 2.0f;
  const AgentHandle agent = agents.add({-8.0f, 0.0f, -8.0f}, params);
  agents.setDestination(agent, {-8.0f, 0.0f, 8.0f});
  for (int i = 1; i <= 30; ++i) {
    agents.update(kStep);
    // After i steps the speed may be at most acceleration times elapsed time: 1 m/s after 15
    // steps, 2 m/s after 30. The small allowance is for rounding.
    EXPECT_LE(engine::magnitude(agents.velocity(agent).value()),
              params.acceleration * kStep * i + 1e-3f);
  }
}

TEST_F(AgentsOnTestMap, TurnsTowardItsTravelAtTheAngularSpeed) {
  NavAgents agents(mesh());
  AgentParams params;
  params.angularSpeed = 90.0f;
  const Quaternion facingBack = engine::quat::euler(0.0f, 180.0f, 0.0f);
  const AgentHandle agent = agents.add({-8.0f, 0.0f, -8.0f}, params, facingBack);
  agents.setDestination(agent, {-8.0f, 0.0f, 8.0f});
  // At 90 degrees a second, half a second allows 45 degrees at most. The full half turn takes 2 s,
  // so the 3 s that follow are enough to finish it.
  stepUntil(agents, 0.5f, [] { return false; });
  const float turned = engine::quat::angle(facingBack, agents.rotation(agent).value());
  EXPECT_GT(turned, 20.0f);
  EXPECT_LE(turned, 45.0f + 1.0f);
  stepUntil(agents, 3.0f, [] { return false; });
  const Vector3 forward = agents.rotation(agent).value() * engine::vec3::forward;
  EXPECT_GT(forward.z, 0.99f);
}

TEST_F(AgentsOnTestMap, StopKeepsThePathAndResumeWalksOn) {
  NavAgents agents(mesh());
  const AgentHandle agent = agents.add({-8.0f, 0.0f, -8.0f});
  const Vector3 goal{-8.0f, 0.0f, 8.0f};
  agents.setDestination(agent, goal);
  stepUntil(agents, 1.0f, [] { return false; });
  ASSERT_TRUE(agents.stop(agent));
  EXPECT_TRUE(agents.isStopped(agent));
  // Two seconds let the agent brake to a halt. The position is taken only then and compared a
  // second later, so that creeping would show.
  stepUntil(agents, 2.0f, [] { return false; });
  const Vector3 halted = agents.position(agent).value();
  EXPECT_LT(engine::magnitude(agents.velocity(agent).value()), 1e-3f);
  stepUntil(agents, 1.0f, [] { return false; });
  EXPECT_LT(engine::distance(agents.position(agent).value(), halted), 1e-3f);
  EXPECT_EQ(agents.pathStatus(agent), PathStatus::Complete);

  // No new setDestination is made: the path was kept, and resume alone must bring the agent to the
  // goal.
  ASSERT_TRUE(agents.resume(agent));
  EXPECT_FALSE(agents.isStopped(agent));
  stepUntil(agents, 15.0f,
            [&] { return flatDistance(agents.position(agent).value(), goal) < 0.05f; });
  EXPECT_LT(flatDistance(agents.position(agent).value(), goal), 0.05f);
}

TEST_F(AgentsOnTestMap, DestinationOffTheMeshIsRefused) {
  NavAgents agents(mesh());
  const AgentHandle agent = agents.add({0.0f, 0.0f, 6.0f});
  // A refused destination leaves no request behind, so the agent looks just as it did before the
  // call.
  EXPECT_FALSE(agents.setDestination(agent, {80.0f, 0.0f, 80.0f}));
  EXPECT_EQ(agents.pathStatus(agent), PathStatus::Invalid);
  EXPECT_FALSE(agents.hasPath(agent));
}

TEST_F(AgentsOnTestMap, AgentIsNotPlacedFarFromTheMesh) {
  NavAgents agents(mesh());
  engine::LogCapture log;
  EXPECT_TRUE(agents.add({0.0f, 40.0f, 0.0f}).isNone());
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "no mesh near"));
  EXPECT_EQ(agents.count(), 0);
}

TEST_F(AgentsOnTestMap, RemovedAgentsHandleReadsAsNoneEvenWhenItsSlotIsReused) {
  NavAgents agents(mesh(), 4);
  const AgentHandle first = agents.add({-8.0f, 0.0f, -8.0f});
  agents.remove(first);
  EXPECT_FALSE(agents.contains(first));
  const AgentHandle second = agents.add({8.0f, 0.0f, 8.0f});
  // The slot is the same but the handles differ, and that is how a stale handle is told from the
  // new agent's.
  EXPECT_EQ(second.index, first.index);
  EXPECT_NE(second, first);
  // Calls through the stale handle must fail and must not reach the agent now in the slot; had one
  // got through, the second agent would not still be at x = 8.
  EXPECT_FALSE(agents.setDestination(first, {0.0f, 0.0f, 6.0f}));
  EXPECT_FALSE(agents.warp(first, {0.0f, 0.0f, 6.0f}));
  EXPECT_FALSE(agents.position(first).has_value());
  EXPECT_FALSE(agents.velocity(first).has_value());
  EXPECT_FALSE(agents.params(first).has_value());
  EXPECT_EQ(agents.pathStatus(first), PathStatus::Invalid);
  EXPECT_NEAR(agents.position(second).value().x, 8.0f, 0.01f);
  agents.remove(first);  // a second removal through the stale handle leaves the new agent be
  EXPECT_TRUE(agents.contains(second));
}

TEST_F(AgentsOnTestMap, WarpMovesAtOnceAndDropsThePath) {
  NavAgents agents(mesh());
  const AgentHandle agent = agents.add({-8.0f, 0.0f, -8.0f});
  agents.setDestination(agent, {-8.0f, 0.0f, 8.0f});
  stepUntil(agents, 1.0f, [] { return false; });
  ASSERT_TRUE(agents.warp(agent, {8.0f, 0.0f, 8.0f}));
  EXPECT_NEAR(agents.position(agent).value().x, 8.0f, 0.01f);
  EXPECT_EQ(agents.velocity(agent).value(), Vector3(0.0f));
  EXPECT_FALSE(agents.hasPath(agent));
  // One more update shows that nothing of the old path is left to pull the agent back.
  agents.update(kStep);
  EXPECT_NEAR(agents.position(agent).value().x, 8.0f, 0.01f);
}

TEST(AgentsOnIslands, UnreachableDestinationGivesAPartialPathToTheNearestEdge) {
  const auto mesh = testing::buildMesh(testing::twoIslands());
  NavAgents agents(*mesh);
  const AgentHandle agent = agents.add({-8.0f, 0.0f, 0.0f});
  // Accepted because the goal itself lies on the mesh, on the east floor; that no way leads there
  // shows only in the path status.
  ASSERT_TRUE(agents.setDestination(agent, {8.0f, 0.0f, 0.0f}));
  for (int i = 0; i < 300; ++i) agents.update(kStep);
  EXPECT_EQ(agents.pathStatus(agent), PathStatus::Partial);
  // The west floor ends at x = -1.5 and the mesh stops one agent radius of 0.5 m before it, hence
  // -2.
  EXPECT_NEAR(agents.position(agent).value().x, -2.0f, 0.3f);
}

// Four agents swap corners through the middle of the open floor.
std::vector<Vector3> crossTheFloor(const NavMesh& mesh, float& closest) {
  NavAgents agents(mesh);
  const Vector3 corners[] = {{-8, 0, 2}, {8, 0, 9}, {8, 0, 2}, {-8, 0, 9}};
  std::vector<AgentHandle> handles;
  for (int i = 0; i < 4; ++i) {
    handles.push_back(agents.add(corners[i]));
    // Pairs the corners 0 with 1 and 2 with 3: an even i goes to i + 1, an odd i to i - 1. The two
    // diagonals cross near (0, 5.5).
    agents.setDestination(handles.back(), corners[(i + 1) % 2 == 0 ? i - 1 : i + 1]);
  }
  closest = 1e9f;
  std::vector<Vector3> trace;
  for (int step = 0; step < 300; ++step) {
    agents.update(kStep);
    for (std::size_t a = 0; a < handles.size(); ++a) {
      // Recorded step by step and, within a step, in handle order, giving 1200 positions that line
      // up between two runs.
      trace.push_back(agents.position(handles[a]).value());
      for (std::size_t b = a + 1; b < handles.size(); ++b) {
        closest = std::min(closest, engine::distance(agents.position(handles[a]).value(),
                                                     agents.position(handles[b]).value()));
      }
    }
  }
  return trace;
}

TEST_F(AgentsOnTestMap, CrossingAgentsKeepApartAndMoveTheSameEveryRun) {
  float closest = 0.0f, closestAgain = 0.0f;
  const std::vector<Vector3> first = crossTheFloor(mesh(), closest);
  const std::vector<Vector3> second = crossTheFloor(mesh(), closestAgain);
  ASSERT_EQ(first.size(), second.size());
  // Compares bytes, not values within a tolerance: the same input must give exactly the same
  // motion. The sizes are asserted first because memcmp reads the same length from both.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Vector3)), 0);
  EXPECT_GT(closest, 0.7f);  // two radii are 1 m; avoidance keeps them close to that
}

}  // namespace
}  // namespace zorn::nav

namespace zorn::nav {
namespace {

TEST_F(AgentsOnTestMap, BrokenParametersHaltOnlyTheirOwnAgent) {
  NavAgents agents(mesh());
  const AgentHandle broken = agents.add({-8.0f, 0.0f, -8.0f});
  const AgentHandle healthy = agents.add({8.0f, 0.0f, -8.0f});
  AgentParams bad;
  // Non-finite values must not get into the agent's position, nor spread to its neighbour through
  // the shared update.
  bad.speed = NAN;
  bad.acceleration = INFINITY;
  bad.radius = NAN;
  bad.stoppingDistance = NAN;
  agents.setParams(broken, bad);
  agents.setDestination(broken, {-8.0f, 0.0f, 8.0f});
  agents.setDestination(healthy, {8.0f, 0.0f, 8.0f});
  for (int i = 0; i < 120; ++i) agents.update(kStep);
  const Vector3 stuck = agents.position(broken).value();
  EXPECT_TRUE(std::isfinite(stuck.x) && std::isfinite(stuck.z));
  EXPECT_NEAR(stuck.z, -8.0f, 0.01f);
  // In 4 s the healthy agent has to cover more than 8 m, so it was not slowed by the broken one.
  EXPECT_GT(agents.position(healthy).value().z, 0.0f);
}

}  // namespace
}  // namespace zorn::nav
