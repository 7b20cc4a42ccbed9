// Every shipped map's mesh as the bots and the pickups meet it: one piece of
// floor that reaches everywhere, nothing walkable inside solid shapes, and
// every placed point standing on it.

#include "platform/nav/nav_mesh_polygons.h"
#include "tests/platform/nav/nav_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace zorn::nav {
namespace {

class ShippedMap : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    map_ = testing::loadShippedMap(GetParam());
    geometry_ = map::navigationGeometry(map_);
    mesh_ = testing::buildMesh(geometry_);
    ASSERT_TRUE(mesh_);
  }
  map::MapData map_;
  NavGeometry geometry_;
  std::unique_ptr<NavMesh> mesh_;
};

TEST_P(ShippedMap, NoPolygonLiesInsideASolidShape) {
  // The mesh floats up to a voxel over a floor; a point deeper than this
  // under a shape's top is inside it.
  constexpr float kDepth = 0.2f;
  for (const NavPolygon& polygon : polygonsOf(*mesh_)) {
    for (std::size_t i = 0; i < map_.shapes.size(); ++i) {
      const map::Shape& shape = map_.shapes[i];
      if (!shape.solid || shape.kind == map::ShapeKind::Mesh) continue;
      const NavSolid solid{shape.boundingPlanes(), shape.worldBounds()[0], shape.worldBounds()[1]};
      const auto column = solid.columnAt(polygon.centre.x, polygon.centre.z);
      if (!column) continue;
      EXPECT_FALSE(polygon.centre.y > (*column)[0] - kDepth &&
                   polygon.centre.y < (*column)[1] - kDepth)
          << "a polygon at (" << polygon.centre.x << ", " << polygon.centre.y << ", "
          << polygon.centre.z << ") is inside " << shape.name;
    }
  }
}

TEST_P(ShippedMap, EveryPolygonReachesEveryOther) {
  std::set<int> islands;
  std::vector<NavPolygon> polygons = polygonsOf(*mesh_);
  ASSERT_FALSE(polygons.empty());
  for (const NavPolygon& polygon : polygons) {
    if (polygon.island != 0 && islands.insert(polygon.island).second) {
      ADD_FAILURE() << "island " << polygon.island << " at (" << polygon.centre.x << ", "
                    << polygon.centre.y << ", " << polygon.centre.z << ")";
    }
  }
}

// Items, spawns, covers, patrol points and flags stand on the mesh: right
// above a polygon, no higher than a kit floats over the floor.
TEST_P(ShippedMap, EveryPlacedPointStandsOnTheMesh) {
  constexpr float kAcross = 0.15f;  // [m] off the mesh sideways: about a voxel
  constexpr float kBelow = 0.3f;    // [m] the mesh floats over the floor by up to this
  constexpr float kAbove = 0.6f;    // [m] a kit's centre over the floor
  for (const map::MapObject& object : map_.objects) {
    static const std::set<std::string, std::less<>> kStanding = {
        "SpawnPoint", "CoverPoint", "PatrolPoint", "Flag", "AmmoKit", "MedicalKit", "GunPickUp"};
    if (!kStanding.contains(object.templateName)) continue;
    const std::optional<Vector3> nearest = mesh_->samplePosition(object.position, 1.0f);
    ASSERT_TRUE(nearest) << object.name << " is nowhere near the mesh";
    const float across = std::hypot(nearest->x - object.position.x, nearest->z - object.position.z);
    const float above = object.position.y - nearest->y;
    EXPECT_TRUE(across <= kAcross && above >= -kBelow && above <= kAbove)
        << object.name << " is " << across << " m beside and " << above << " m above the mesh";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMap, ShippedMap, ::testing::ValuesIn(testing::shippedMapNames()),
                         [](const ::testing::TestParamInfo<std::string>& map) {
                           return map.param;
                         });

}  // namespace
}  // namespace zorn::nav
