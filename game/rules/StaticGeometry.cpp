#include "game/rules/StaticGeometry.h"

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
      local.position = engine::Vector3{0.0f};
      local.rotation = engine::Vector3{0.0f};
      map::TriangleSoup soup;
      local.appendTriangles(soup);
      desc.shape = physics::ShapeKind::Mesh;
      desc.mesh.vertices = std::move(soup.vertices);
      desc.mesh.indices.assign(soup.indices.begin(), soup.indices.end());
    }
    geometry->world_.addCollider(desc);
  }
  return geometry;
}

bool StaticGeometry::Clear(engine::Vector3 from, engine::Vector3 to) const {
  return !world_.linecast(from, to, physics::kAllLayers).has_value();
}

}  // namespace zorn::game
