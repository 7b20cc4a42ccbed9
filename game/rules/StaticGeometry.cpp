/*
 * Builds a physics world from a map's solid shapes and answers whether the straight line between
 * two points is free of them. FromMap adds each solid shape twice, as a collider and as a world
 * box. Clear tests the boxes first and takes the lock for a linecast only when the line crosses
 * one.
 */
#include "game/rules/StaticGeometry.h"

#include <algorithm>
#include <utility>

#include "platform/map/map_data.h"

namespace zorn::game {

std::unique_ptr<StaticGeometry> StaticGeometry::FromMap(const map::MapData& map) {
  std::unique_ptr<StaticGeometry> geometry(new StaticGeometry());
  for (const map::Shape& shape : map.shapes) {
    if (!shape.solid) continue;
    physics::ColliderDesc desc;
    desc.pose = physics::Pose{shape.position, shape.orientation()};
    if (shape.kind == map::ShapeKind::Box) {
      desc.shape = physics::ShapeKind::Box;
      desc.size = shape.size;
    } else {
      // Ramps and meshes collide as their triangles, in the shape's frame.
      map::Shape local = shape;
      // The collider's pose already places the shape; left in, position and rotation would be
      // applied to the triangles twice.
      local.position = engine::Vector3{0.0f};
      local.rotation = engine::Vector3{0.0f};
      map::TriangleSoup soup;
      local.appendTriangles(soup);
      desc.shape = physics::ShapeKind::Mesh;
      desc.mesh.vertices = std::move(soup.vertices);
      desc.mesh.indices.assign(soup.indices.begin(), soup.indices.end());
    }
    geometry->world_.addCollider(desc);
    // Must go with every collider added: Clear never asks the world about a shape whose box is
    // absent here.
    geometry->bounds_.push_back(shape.worldBounds());
  }
  return geometry;
}

namespace {

// Whether the segment from `a` to `b` crosses the box (slabs, per axis).
bool Crosses(engine::Vector3 a, engine::Vector3 b, const std::array<engine::Vector3, 2>& box) {
  // The part of the line inside every slab so far, as fractions of its length: x from 0 to 10
  // against a box from 4 to 6 gives 0.4 to 0.6.
  float enter = 0.0f;
  float leave = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float d = b[axis] - a[axis];
    const float low = box[0][axis] - a[axis];
    const float high = box[1][axis] - a[axis];
    // Parallel to this slab: dividing would fail, and the line is either within it all along or
    // misses the box.
    if (d == 0.0f) {
      if (low > 0.0f || high < 0.0f) return false;
      continue;
    }
    float t0 = low / d;
    float t1 = high / d;
    // Running towards lower values, the line meets the high face first.
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  return true;
}

}  // namespace

bool StaticGeometry::Clear(engine::Vector3 from, engine::Vector3 to) const {
  const engine::Vector3 low = glm::min(from, to);
  const engine::Vector3 high = glm::max(from, to);
  const bool near = std::any_of(bounds_.begin(), bounds_.end(), [&](const auto& box) {
    // Boxes apart from the line's own box first: no division for them.
    const bool apart = box[1].x < low.x || box[1].y < low.y || box[1].z < low.z ||
                       box[0].x > high.x || box[0].y > high.y || box[0].z > high.z;
    return !apart && Crosses(from, to, box);
  });
  if (!near) return true;
  std::lock_guard lock(linecast_);
  return !world_.linecast(from, to, physics::kAllLayers).has_value();
}

}  // namespace zorn::game
