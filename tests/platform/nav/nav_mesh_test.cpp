/*
 * Checks NavMesh queries and building against known geometry. Tests on the shipped test map share
 * one mesh and compare points, paths and raycasts with positions worked out from the map's layout,
 * while the two-floor geometry serves where a gap is needed. The remaining tests cover rejected
 * settings, unusable geometry and the on-disk cache, which returns a stored mesh, or builds and
 * stores one again when the file cannot be read.
 */
#include "platform/nav/nav_mesh.h"

#include "tests/platform/nav/nav_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace zorn::nav {
namespace {

using testing::buildMapMesh;
using testing::buildMesh;

// The test map: a 20 x 20 m floor at y = 0, a 0.3 m step at (5, 5), a ramp
// rising from z = 2 to z = 8 at x = -5, and a 10 m wall across x = -5..5 at z = -2.
class TestMapMesh : public ::testing::Test {
 protected:
  // Built once for the suite and handed out as const, so the tests can share it in any order.
  // release passes ownership to the raw pointer, and TearDownTestSuite deletes it.
  static void SetUpTestSuite() { mesh_ = buildMapMesh("test").release(); }
  static void TearDownTestSuite() {
    delete mesh_;
    mesh_ = nullptr;
  }
  static const NavMesh& mesh() { return *mesh_; }

 private:
  static NavMesh* mesh_;
};
NavMesh* TestMapMesh::mesh_ = nullptr;

TEST_F(TestMapMesh, CoversTheFloorAndNothingOutsideIt) {
  EXPECT_GT(mesh().polygonCount(), 4);
  EXPECT_NEAR(mesh().boundsMin().x, -10.0f, 1.0f);
  EXPECT_NEAR(mesh().boundsMax().z, 10.0f, 1.0f);
}

TEST_F(TestMapMesh, SamplePositionFindsTheNearestWalkableSurface) {
  struct Case {
    const char* what;
    Vector3 point;
    float maxDistance;
    std::optional<float> height;  // expected height of the found point, none: nothing found
  };
  // The ramp's middle is z = 5, and half its rise is 0.75 m, so a point at y = 1.5 is 0.75 m above
  // it and within the 2 m limit. The zero radius point lies right on the floor and still finds
  // nothing.
  const Case cases[] = {
      {"open floor", {0.0f, 1.0f, 6.0f}, 2.0f, 0.0f},
      {"top of the step", {5.0f, 1.0f, 5.0f}, 2.0f, 0.3f},
      {"half way up the ramp", {-5.0f, 1.5f, 5.0f}, 2.0f, 0.75f},
      {"too far above the floor", {0.0f, 5.0f, 6.0f}, 2.0f, std::nullopt},
      {"outside the map", {50.0f, 0.0f, 50.0f}, 5.0f, std::nullopt},
      {"top of the wall is not walkable", {0.0f, 3.2f, -2.0f}, 0.5f, std::nullopt},
      {"zero radius", {0.0f, 0.0f, 6.0f}, 0.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Vector3> found = mesh().samplePosition(c.point, c.maxDistance);
    // Past this line both values are present or both absent, so a found point has a height to
    // compare with.
    ASSERT_EQ(found.has_value(), c.height.has_value()) << c.what;
    if (!found) continue;
    EXPECT_NEAR(found->y, *c.height, 0.2f) << c.what;
    EXPECT_LE(engine::distance(*found, c.point), c.maxDistance) << c.what;
  }
}

TEST_F(TestMapMesh, RandomPointsLieOnTheMeshWithinTheRadiusAndRepeatWithTheSeed) {
  const Vector3 center{0.0f, 0.0f, 6.0f};
  std::mt19937 random(7);
  std::vector<Vector3> first;
  for (int i = 0; i < 200; ++i) {
    const std::optional<Vector3> point = mesh().randomPoint(center, 3.0f, random);
    ASSERT_TRUE(point);
    EXPECT_LE(std::hypot(point->x - center.x, point->z - center.z), 3.0f + 1e-3f);
    const std::optional<Vector3> onMesh = mesh().samplePosition(*point, 0.1f);
    ASSERT_TRUE(onMesh);
    EXPECT_LT(engine::distance(*onMesh, *point), 0.05f);
    first.push_back(*point);
  }
  // Spread over the disc, not bunched at the centre.
  float farthest = 0.0f;
  for (const Vector3& p : first) farthest = std::max(farthest, engine::distance(p, center));
  // An even spread puts 1 - (2.5 / 3)^2, about 31%, of the points beyond 2.5 m, or some 61 of 200.
  EXPECT_GT(farthest, 2.5f);

  std::mt19937 again(7);
  for (const Vector3& expected : first)
    EXPECT_EQ(*mesh().randomPoint(center, 3.0f, again), expected);

  std::mt19937 offMeshRandom(7);
  EXPECT_FALSE(mesh().randomPoint({60.0f, 0.0f, 60.0f}, 3.0f, offMeshRandom));
}

TEST_F(TestMapMesh, PathGoesAroundTheWall) {
  const Vector3 from{0.0f, 0.0f, -6.0f};
  const Vector3 to{0.0f, 0.0f, 2.0f};
  const NavPath path = mesh().findPath(from, to);
  ASSERT_EQ(path.status, PathStatus::Complete);
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_LT(engine::distance(path.corners.front(), from), 0.2f);
  EXPECT_LT(engine::distance(path.corners.back(), to), 0.2f);
  // By way of (5, -2) each half is sqrt(25 + 16) = 6.4 m, 12.8 m together, against 8 m straight
  // through.
  EXPECT_GT(path.length(), 12.0f);  // around an end of the 10 m wall, not through it
  for (std::size_t i = 1; i < path.corners.size(); ++i) {
    const Vector3 a = path.corners[i - 1], b = path.corners[i];
    // The product is negative when the ends lie on opposite sides of z = -2. Skipping the rest
    // also keeps b.z - a.z from being zero in the division below.
    if ((a.z + 2.0f) * (b.z + 2.0f) >= 0.0f) continue;  // does not cross the wall's line
    // Linear interpolation to z = -2: a segment from (0, -6) to (6, 0) gets x = 0 + 6 * 4 / 6 = 4,
    // which would run through the wall.
    const float x = a.x + (b.x - a.x) * (-2.0f - a.z) / (b.z - a.z);
    EXPECT_GE(std::abs(x), 5.0f) << "segment " << i << " crosses the wall at x = " << x;
  }
}

TEST_F(TestMapMesh, PathUpTheRampOntoItsTop) {
  const NavPath path = mesh().findPath({-8.0f, 0.0f, 0.0f}, {-5.0f, 1.5f, 7.5f});
  ASSERT_EQ(path.status, PathStatus::Complete);
  // The ramp climbs 1.5 m over 6 m, so at z = 7.5 its height is 5.5 / 6 * 1.5 = 1.375.
  EXPECT_NEAR(path.corners.back().y, 1.4f, 0.25f);
}

TEST_F(TestMapMesh, PathWithAnEndOffTheMeshIsInvalid) {
  const NavPath path = mesh().findPath({0.0f, 0.0f, 6.0f}, {100.0f, 0.0f, 100.0f});
  EXPECT_EQ(path.status, PathStatus::Invalid);
  EXPECT_TRUE(path.corners.empty());
}

TEST(NavMeshIslands, PathToAnUnreachableTargetIsPartialAndEndsAtTheNearestEdge) {
  const auto mesh = buildMesh(testing::twoIslands());
  const NavPath path = mesh->findPath({-8.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f});
  ASSERT_EQ(path.status, PathStatus::Partial);
  ASSERT_FALSE(path.corners.empty());
  // The west floor ends at x = -1.5; the mesh keeps the agent radius from its edge.
  EXPECT_NEAR(path.corners.back().x, -2.0f, 0.3f);
}

TEST_F(TestMapMesh, RaycastStopsAtTheWallAndPassesInTheOpen) {
  const NavRaycastHit blocked = mesh().raycast({0.0f, 0.0f, -6.0f}, {0.0f, 0.0f, 2.0f});
  EXPECT_TRUE(blocked.hit);
  // The ray stops in front of the wall's centre line at z = -2, where the mesh ends, and the
  // normal points back towards the start. From z = -6 to -2.75 is 3.25 m.
  EXPECT_NEAR(blocked.position.z, -2.75f, 0.25f);
  EXPECT_NEAR(blocked.normal.z, -1.0f, 0.1f);
  EXPECT_NEAR(blocked.distance, 3.25f, 0.25f);

  const NavRaycastHit open = mesh().raycast({-8.0f, 0.0f, -6.0f}, {-8.0f, 0.0f, 6.0f});
  EXPECT_FALSE(open.hit);
  EXPECT_NEAR(open.position.z, 6.0f, 0.05f);
  EXPECT_NEAR(open.distance, 12.0f, 0.05f);
}

TEST(NavMeshSettings, OutOfRangeValuesAreRejectedByName) {
  struct Case {
    void (*change)(NavMeshSettings&);
    const char* expected;
  };
  // Each case spoils one field of valid defaults, so the reported name has to come from that
  // field. NaN needs a case because it compares false with every number and would slip past a
  // plain value <= 0 check.
  const Case cases[] = {
      {[](NavMeshSettings& s) { s.agentRadius = -1.0f; }, "agentRadius"},
      {[](NavMeshSettings& s) { s.agentHeight = 0.0f; }, "agentHeight"},
      {[](NavMeshSettings& s) { s.maxSlope = 90.0f; }, "maxSlope"},
      {[](NavMeshSettings& s) { s.cellSize = 0.0f; }, "cellSize"},
      {[](NavMeshSettings& s) { s.cellHeight = NAN; }, "cellHeight"},
      {[](NavMeshSettings& s) { s.maxClimb = 2.5f; }, "maxClimb"},
  };
  for (const Case& c : cases) {
    NavMeshSettings settings;
    c.change(settings);
    EXPECT_NE(validate(settings).find(c.expected), std::string::npos) << validate(settings);
    const NavBuildResult built = NavMesh::build(testing::twoIslands(), settings);
    EXPECT_FALSE(built.ok());
    EXPECT_NE(built.error.find(c.expected), std::string::npos) << built.error;
  }
  EXPECT_EQ(validate(NavMeshSettings{}), "");
}

TEST(NavMeshBuild, BadGeometryFailsWithAReason) {
  NavGeometry empty;
  EXPECT_NE(NavMesh::build(empty, {}).error.find("no triangles"), std::string::npos);

  NavGeometry badIndex = testing::twoIslands();
  badIndex.indices[4] = 999;
  EXPECT_NE(NavMesh::build(badIndex, {}).error.find("out of range"), std::string::npos);

  NavGeometry wallOnly;  // one vertical triangle: nothing to stand on
  // The triangle rises 3 m over 1 m of z, about 72 degrees from level.
  wallOnly.vertices = {{0, 0, 0}, {0, 3, 1}, {3, 0, 0}};
  wallOnly.indices = {0, 1, 2};
  const std::string wallError = NavMesh::build(wallOnly, {}).error;
  EXPECT_NE(wallError.find("no walkable surface"), std::string::npos) << wallError;
}

TEST(NavMeshCache, ReusesAStoredMeshAndRebuildsABrokenOne) {
  const std::filesystem::path directory =
      std::filesystem::path(::testing::TempDir()) / "zorn_nav_cache_test";
  // A file left by an earlier run would make the first build load from the cache.
  std::filesystem::remove_all(directory);
  const NavGeometry geometry = testing::twoIslands();

  const NavBuildResult fresh = NavMesh::buildCached(geometry, {}, directory);
  ASSERT_TRUE(fresh.ok()) << fresh.error;
  EXPECT_FALSE(fresh.loadedFromCache);

  const NavBuildResult cached = NavMesh::buildCached(geometry, {}, directory);
  ASSERT_TRUE(cached.ok()) << cached.error;
  EXPECT_TRUE(cached.loadedFromCache);
  EXPECT_EQ(cached.mesh->polygonCount(), fresh.mesh->polygonCount());
  EXPECT_EQ(cached.mesh->findPath({-8, 0, 0}, {-3, 0, 3}).corners,
            fresh.mesh->findPath({-8, 0, 0}, {-3, 0, 3}).corners);

  // Other settings are another key.
  NavMeshSettings wider;
  wider.agentRadius = 0.8f;
  EXPECT_FALSE(NavMesh::buildCached(geometry, wider, directory).loadedFromCache);

  // The file name is the key in 16 hex digits, zero padded: 0x2a would give
  // 000000000000002a.navmesh.
  const std::filesystem::path file =
      directory / fmt::format("{:016x}.navmesh", NavMesh::contentHash(geometry, {}));
  ASSERT_TRUE(std::filesystem::exists(file));
  // Half a file acts as a write that was cut short. The cache has to warn, rebuild and store the
  // mesh again, which the last call proves by loading it.
  std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
  engine::LogCapture log;
  const NavBuildResult rebuilt = NavMesh::buildCached(geometry, {}, directory);
  ASSERT_TRUE(rebuilt.ok());
  EXPECT_FALSE(rebuilt.loadedFromCache);
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "unreadable"));
  EXPECT_TRUE(NavMesh::buildCached(geometry, {}, directory).loadedFromCache);
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace zorn::nav
