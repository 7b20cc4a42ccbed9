// A bot with no one in sight walks the whole map, not the ground near its start.

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "game/bots/BotPatrolPoints.h"
#include "tests/game/bots/agent_fixture.h"

namespace zorn::game::testing {
namespace {

TEST_F(AgentFixture, WithNoEnemyInSightTheBotWalksToEveryQuarterOfTheMap) {
  agent->Target = {};
  // Quarters of the 140 m floor, counted only well away from the middle.
  std::array<bool, 4> reached{};
  float farthest = 0.0f;
  // The patrol points are drawn at random: six minutes leave the draws room.
  for (int second = 0; second < 360; ++second) {
    run(1.0);
    const Vector3 at = agent->transform().position();
    farthest = std::max(farthest, glm::distance(at, ground));
    if (std::abs(at.x) > 25.0f && std::abs(at.z) > 25.0f)
      reached[(at.x > 0.0f ? 1 : 0) + (at.z > 0.0f ? 2 : 0)] = true;
  }
  EXPECT_EQ(agent->AgentState, State::Patroling);
  EXPECT_GT(farthest, 60.0f);
  EXPECT_EQ(std::count(reached.begin(), reached.end(), true), 4);
}

TEST(BotPatrolPoints, CoverEveryBlockOfTheFloorAndSpreadWhereTheyAreSent) {
  const std::shared_ptr<const nav::NavMesh> mesh = FlatFloorMesh();
  BotPatrolPoints points;
  // 140 m square: 14 x 14 blocks of 10 m, one floor.
  ASSERT_EQ(points.Points(mesh.get()).size(), 196u);
  engine::Random random(7);
  const Vector3 from{0.0f, 0.0f, 0.0f};
  std::set<std::pair<int, int>> sent;
  for (int i = 0; i < 196; ++i) {
    const std::optional<Vector3> p = points.Pick(mesh.get(), random, from, static_cast<float>(i));
    ASSERT_TRUE(p.has_value());
    EXPECT_GE(glm::distance(*p, from), 12.0f);
    sent.insert(
        {static_cast<int>(std::floor(p->x / 10.0f)), static_cast<int>(std::floor(p->z / 10.0f))});
  }
  // Picks prefer the points sent to longest ago: most blocks get a bot.
  EXPECT_GT(sent.size(), 150u);
}

TEST(BotPatrolPoints, NoMeshGivesNoPoint) {
  BotPatrolPoints points;
  engine::Random random(1);
  EXPECT_FALSE(points.Pick(nullptr, random, Vector3{0.0f}, 0.0f).has_value());
}

}  // namespace
}  // namespace zorn::game::testing
