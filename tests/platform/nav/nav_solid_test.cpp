// Solid volumes in the mesh build: Recast sees surfaces, so a closed shape
// standing on a floor would keep that floor walkable inside it.

#include "platform/nav/nav_mesh_polygons.h"
#include "tests/platform/nav/nav_fixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace zorn::nav {
namespace {

// Puts a closed shape on a floor slab, turns that map into navigation geometry and builds a mesh
// from it, then checks that no polygon lies inside the shape while its top stays walkable. The
// shape's NavSolid answers columnAt with the lowest and highest y of the shape at an x, z, or
// nothing beside it. The second test checks such columns against a ramp worked out by hand, and
// that the mesh's content hash depends on the solids.
map::Shape shapeOf(map::ShapeKind kind, Vector3 position, Vector3 size, float yaw) {
  map::Shape shape;
  shape.kind = kind;
  shape.position = position;
  shape.size = size;
  shape.rotation = {0.0f, yaw, 0.0f};
  return shape;
}

// A 30 m floor with one tall shape on it.
map::MapData floorWith(const map::Shape& shape) {
  map::MapData data;
  // Centred at y = -0.5 and 1 m thick, the floor has its top at y = 0, where the shapes stand.
  data.shapes.push_back(shapeOf(map::ShapeKind::Box, {0.0f, -0.5f, 0.0f}, {30.0f, 1.0f, 30.0f}, 0));
  data.shapes.push_back(shape);
  return data;
}

TEST(NavSolids, AClosedShapeHoldsNoFloorInsideAndKeepsItsTop) {
  struct Case {
    const char* what;
    map::Shape shape;
    Vector3 top;  // a point of its walkable top
  };
  // Turned by 90 degrees the ramp climbs along +x, so its top at x = 4 is 1.5 + 4 * 3 / 12 = 2.5.
  const Case cases[] = {
      {"box", shapeOf(map::ShapeKind::Box, {0, 1.5f, 0}, {8, 3, 8}, 0), {0, 3, 0}},
      {"turned box", shapeOf(map::ShapeKind::Box, {0, 1.5f, 0}, {8, 3, 8}, 30), {1, 3, 1}},
      {"ramp", shapeOf(map::ShapeKind::Ramp, {0, 1.5f, 0}, {6, 3, 12}, 90), {4, 2.5f, 0}},
  };
  for (const Case& c : cases) {
    const map::MapData data = floorWith(c.shape);
    const NavGeometry geometry = map::navigationGeometry(data);
    ASSERT_EQ(geometry.solids.size(), 2u) << c.what;
    const std::unique_ptr<NavMesh> mesh = testing::buildMesh(geometry);
    ASSERT_TRUE(mesh) << c.what;
    // Relies on solids keeping the order of data.shapes: 0 is the floor slab, 1 the shape under
    // test.
    const NavSolid& solid = geometry.solids[1];
    std::set<int> floorIslands;
    for (const NavPolygon& polygon : polygonsOf(*mesh)) {
      // Floor cut off under the shape would add a second island id to the low polygons.
      if (polygon.centre.y < 0.5f) floorIslands.insert(polygon.island);
      const auto column = solid.columnAt(polygon.centre.x, polygon.centre.z);
      if (!column) continue;
      EXPECT_GT(polygon.centre.y, (*column)[1] - 0.2f) << c.what << ": a floor inside";
    }
    EXPECT_EQ(floorIslands.size(), 1u) << c.what << ": a piece of floor nobody reaches";
    const auto onTop = mesh->samplePosition(c.top, 0.5f);
    ASSERT_TRUE(onTop) << c.what;
    EXPECT_NEAR(onTop->y, c.top.y, 0.3f) << c.what;
  }
}

TEST(NavSolids, ColumnsFollowTheShapeAndTheCacheKeySeesThem) {
  const map::Shape ramp = shapeOf(map::ShapeKind::Ramp, {0, 1.5f, 0}, {4, 3, 12}, 0);
  const NavSolid solid{ramp.boundingPlanes(), ramp.worldBounds()[0], ramp.worldBounds()[1]};
  struct Case {
    float x, z;
    std::optional<float> top;
  };
  // The ramp rises along +z from y = 0 at z = -6 to y = 3 at z = 6.
  for (const Case& c : {Case{0, -5.8f, 0.05f}, Case{0, 0, 1.5f}, Case{1.9f, 5.9f, 2.975f},
                        Case{2.1f, 0, std::nullopt}, Case{0, 6.1f, std::nullopt}}) {
    const auto column = solid.columnAt(c.x, c.z);
    ASSERT_EQ(column.has_value(), c.top.has_value()) << c.x << ", " << c.z;
    if (!column) continue;
    EXPECT_NEAR((*column)[0], 0.0f, 1e-4f);
    EXPECT_NEAR((*column)[1], *c.top, 1e-4f) << c.x << ", " << c.z;
  }

  NavGeometry geometry = map::navigationGeometry(floorWith(ramp));
  const std::uint64_t withSolids = NavMesh::contentHash(geometry, {});
  // Nothing but the solids is removed, so a changed hash can come from them alone.
  geometry.solids.clear();
  EXPECT_NE(NavMesh::contentHash(geometry, {}), withSolids);
}

}  // namespace
}  // namespace zorn::nav
