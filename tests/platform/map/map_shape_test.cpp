// The closed volume of a box or a ramp, as the planes the navigation build
// fills in, must be the volume its triangles draw.

#include "platform/map/map_data.h"

#include <gtest/gtest.h>

namespace zorn::map {
namespace {

TEST(ShapeBoundingPlanes, EncloseExactlyWhatTheTrianglesDraw) {
  struct Case {
    const char* what;
    ShapeKind kind;
    Vector3 rotation;
  };
  for (const Case& c :
       {Case{"box", ShapeKind::Box, {0, 0, 0}}, Case{"tilted box", ShapeKind::Box, {20, 35, -10}},
        Case{"ramp", ShapeKind::Ramp, {0, 0, 0}}, Case{"turned ramp", ShapeKind::Ramp, {0, -90, 0}},
        Case{"tilted ramp", ShapeKind::Ramp, {15, 120, 5}}}) {
    Shape shape;
    shape.kind = c.kind;
    shape.position = {3.0f, 1.5f, -2.0f};
    shape.size = {4.0f, 3.0f, 12.0f};
    shape.rotation = c.rotation;
    const std::vector<Vector4> planes = shape.boundingPlanes();
    ASSERT_EQ(planes.size(), c.kind == ShapeKind::Box ? 6u : 5u) << c.what;
    TriangleSoup soup;
    shape.appendTriangles(soup);
    Vector3 middle{0.0f};
    for (const Vector3& v : soup.vertices) middle += v / static_cast<float>(soup.vertices.size());
    for (const Vector4& plane : planes) {
      const Vector3 normal{plane};
      // Every corner is on or inside the plane, and some lie on it: it is a face.
      int onFace = 0;
      for (const Vector3& v : soup.vertices) {
        const float out = glm::dot(normal, v) - plane.w;
        EXPECT_LT(out, 1e-3f) << c.what;
        if (std::abs(out) < 1e-3f) ++onFace;
      }
      EXPECT_GE(onFace, 3) << c.what;
      EXPECT_LT(glm::dot(normal, middle), plane.w) << c.what << ": the middle is inside";
    }
    const std::array<Vector3, 2> bounds = shape.worldBounds();
    for (const Vector3& v : soup.vertices) {
      EXPECT_TRUE(glm::all(glm::lessThanEqual(bounds[0], v)) &&
                  glm::all(glm::lessThanEqual(v, bounds[1])))
          << c.what;
    }
  }
  Shape mesh;
  mesh.kind = ShapeKind::Mesh;
  EXPECT_TRUE(mesh.boundingPlanes().empty());  // need not be closed
}

}  // namespace
}  // namespace zorn::map
