// The shipped arena as the bots see it: every placed point they use must be
// on the mesh, and the routes between the bases and onto the platform exist.

#include "platform/nav/nav_agents.h"
#include "tests/platform/nav/nav_fixtures.h"

#include <gtest/gtest.h>

namespace zorn::nav {
namespace {

class ArenaMesh : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The map comes first because the mesh is built from its geometry. Both are made once for the
    // suite and owned by these static pointers until TearDownTestSuite(); tests get const
    // references, so none can alter what the next one sees.
    map_ = new map::MapData(testing::loadShippedMap("arena"));
    mesh_ = testing::buildMesh(map::navigationGeometry(*map_)).release();
  }
  static void TearDownTestSuite() {
    delete mesh_;
    delete map_;
  }
  static const NavMesh& mesh() { return *mesh_; }
  static const map::MapData& arena() { return *map_; }

 private:
  static map::MapData* map_;
  static NavMesh* mesh_;
};
map::MapData* ArenaMesh::map_ = nullptr;
NavMesh* ArenaMesh::mesh_ = nullptr;

TEST_F(ArenaMesh, EveryPointBotsAndPlayersUseIsOnTheMesh) {
  for (const char* name :
       {"SpawnPoint", "CoverPoint", "PatrolPoint", "Flag", "AmmoKit", "MedicalKit"}) {
    const auto objects = arena().objectsOf(name);
    // Without this a misspelt or missing template would give an empty loop and a test that passes
    // having checked nothing.
    ASSERT_FALSE(objects.empty()) << name;
    for (const map::MapObject* object : objects) {
      // Placed points need not lie exactly on the mesh, so anything within 1 m counts. The mask
      // limits the search to walkable ground, so a point cannot pass by being near a ladder link.
      const auto onMesh = mesh().samplePosition(object->position, 1.0f, kWalkableArea);
      EXPECT_TRUE(onMesh) << object->name;
    }
  }
}

TEST_F(ArenaMesh, EveryBaseReachesTheOtherBaseAndThePlatform) {
  // A spot on top of the platform, 3 m up. Status Complete matters here, since a path that only
  // gets near its goal reports Partial.
  const Vector3 platform{2.0f, 3.0f, -2.0f};
  for (const map::MapObject* spawn : arena().objectsOf("SpawnPoint")) {
    for (const map::MapObject* flag : arena().objectsOf("Flag")) {
      EXPECT_EQ(mesh().findPath(spawn->position, flag->position).status, PathStatus::Complete)
          << spawn->name << " to " << flag->name;
    }
    EXPECT_EQ(mesh().findPath(spawn->position, platform).status, PathStatus::Complete)
        << spawn->name;
  }
}

TEST_F(ArenaMesh, LaddersAreShortcutsOntoThePlatform) {
  for (const map::MapObject* ladder : arena().objectsOf("Ladder")) {
    const auto points = map::ladderPoints(*ladder);
    // Runs from the foot, points[0], to the floor above, points[2], with link areas allowed as no
    // mask is given.
    const NavPath up = mesh().findPath(points[0], points[2]);
    ASSERT_EQ(up.status, PathStatus::Complete) << ladder->name;
    EXPECT_LT(up.length(), 6.0f) << ladder->name;  // the ramps are a 20 m walk
    // Without link areas the same trip goes round by a ramp.
    const NavPath walk = mesh().findPath(points[0], points[2], kWalkableArea);
    ASSERT_EQ(walk.status, PathStatus::Complete) << ladder->name;
    EXPECT_GT(walk.length(), 15.0f) << ladder->name;
  }
}

TEST_F(ArenaMesh, AnAgentClimbsALadderOntoThePlatform) {
  NavAgents agents(mesh());
  const auto points = map::ladderPoints(*arena().objectsOf("Ladder").front());
  const AgentHandle agent = agents.add(points[0]);
  const Vector3 onPlatform = points[2] + Vector3{0.0f, 0.0f, 1.0f};
  ASSERT_TRUE(agents.setDestination(agent, onPlatform));
  float highest = 0.0f;
  float fastestRise = 0.0f;
  for (int i = 0; i < 300; ++i) {
    const float before = agents.position(agent).value().y;
    agents.update(1.0f / 30.0f);
    highest = std::max(highest, agents.position(agent).value().y);
    fastestRise = std::max(fastestRise, (agents.position(agent).value().y - before) * 30.0f);
  }
  // Up the rungs no faster than it walks, not in a blink.
  EXPECT_LE(fastestRise, agents.params(agent).value().speed + 0.05f);
  EXPECT_EQ(agents.pathStatus(agent), PathStatus::Complete);
  EXPECT_NEAR(agents.position(agent).value().y, 3.0f, 0.3f);
  EXPECT_LT(std::hypot(agents.position(agent).value().x - onPlatform.x,
                       agents.position(agent).value().z - onPlatform.z),
            0.2f);
}

// An agent halted at a ladder's end (stopped, or within its stopping
// distance) still has the crossing ahead on its path; once it walks on it
// must climb down, not stand at the top for good.
TEST_F(ArenaMesh, AnAgentHaltedAtALadderGoesDownItOnceItWalksOn) {
  struct Case {
    const char* name;
    bool stopped;
    float stoppingDistance;
  };
  for (const Case& c : {Case{"stopped, then resumed", true, 0.0f},
                        Case{"within its stopping distance, then sent farther", false, 30.0f}}) {
    NavAgents agents(mesh());
    const auto points = map::ladderPoints(*arena().objectsOf("Ladder").front());
    AgentParams params;
    params.radius = 0.4f;
    params.stoppingDistance = c.stoppingDistance;
    const AgentHandle agent = agents.add(points[2], params);
    // As far again beyond the ladder's foot, on the ground.
    const Vector3 below =
        points[0] + Vector3{points[0].x - points[2].x, 0.0f, points[0].z - points[2].z};
    ASSERT_TRUE(agents.setDestination(agent, below)) << c.name;
    if (c.stopped) agents.stop(agent);
    for (int i = 0; i < 60; ++i) agents.update(1.0f / 30.0f);
    agents.resume(agent);
    agents.setStoppingDistance(agent, 0.0f);
    for (int i = 0; i < 300; ++i) agents.update(1.0f / 30.0f);
    const std::optional<Vector3> at = agents.position(agent);
    ASSERT_TRUE(at) << c.name;
    EXPECT_NEAR(at->y, below.y, 0.3f) << c.name;
    EXPECT_LT(std::hypot(at->x - below.x, at->z - below.z), 0.3f) << c.name;
  }
}

TEST_F(ArenaMesh, CrateTopsAreNotStoodOn) {
  for (const map::Shape& shape : arena().shapes) {
    // rfind() with position 0 can match only at the start, so this keeps the shapes whose names
    // begin with Crate.
    if (shape.name.rfind("Crate", 0) != 0) continue;
    // From the centre up half the height and 0.1 m more: a 1.2 m crate centred at 0.6 is probed at
    // 1.3. The 0.4 m search then ends at 0.9, so mesh on the ground cannot be mistaken for mesh on
    // the crate.
    const Vector3 top = shape.position + Vector3{0.0f, shape.size.y * 0.5f + 0.1f, 0.0f};
    const auto found = mesh().samplePosition(top, 0.4f);
    EXPECT_FALSE(found) << shape.name;
  }
}

}  // namespace
}  // namespace zorn::nav
