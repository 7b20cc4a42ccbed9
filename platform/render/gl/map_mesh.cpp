/*
 * Turns the map's shapes into a list of triangles for the static mesh, repeating shared corners
 * because each vertex carries its own face's normal and shade.
 */
#include "platform/render/gl/map_mesh.h"

#include <glm/geometric.hpp>

namespace zorn::render {

using engine::Vector3;

Vector3 surfaceColor(map::SurfaceKind surface) {
  switch (surface) {
    case map::SurfaceKind::Concrete:
      return {0.62f, 0.60f, 0.56f};
    case map::SurfaceKind::Wood:
      return {0.55f, 0.38f, 0.22f};
    case map::SurfaceKind::Metal:
      return {0.42f, 0.46f, 0.52f};
    case map::SurfaceKind::Dirt:
      return {0.45f, 0.35f, 0.24f};
    case map::SurfaceKind::Water:
      return {0.16f, 0.38f, 0.62f};
    case map::SurfaceKind::Grass:
      return {0.30f, 0.55f, 0.22f};
    case map::SurfaceKind::Default:
      break;
  }
  // Default ends here, as does a value outside the enum.
  return {0.7f, 0.7f, 0.7f};
}

std::vector<SceneVertex> mapMesh(const map::MapData& map) {
  std::vector<SceneVertex> out;
  for (const map::Shape& shape : map.shapes) {
    map::TriangleSoup soup;
    shape.appendTriangles(soup);
    const Vector3 color = surfaceColor(shape.surface);
    for (std::size_t i = 0; i + 2 < soup.indices.size(); i += 3) {
      const Vector3 a = soup.vertices[static_cast<std::size_t>(soup.indices[i])];
      const Vector3 b = soup.vertices[static_cast<std::size_t>(soup.indices[i + 1])];
      const Vector3 c = soup.vertices[static_cast<std::size_t>(soup.indices[i + 2])];
      const Vector3 cross = glm::cross(b - a, c - a);
      const float length = glm::length(cross);
      // The cross product's length is twice the triangle's area; slivers near zero are dropped,
      // since dividing by it would give a meaningless or NaN normal.
      if (length < 1e-8f) continue;
      // Upright faces a shade darker than floors, so a wall stands out of
      // the floor of the same stuff even in flat light.
      const Vector3 normal = cross / length;
      // Below 0.5 the face leans more than 60 degrees from level: a 45-degree ramp (normal.y 0.71)
      // keeps its colour, while a concrete wall's red goes from 0.62 to about 0.50.
      const Vector3 shade = std::abs(normal.y) < 0.5f ? color * 0.8f : color;
      for (const Vector3& p : {a, b, c}) out.push_back(SceneVertex{p, normal, shade});
    }
  }
  return out;
}

}  // namespace zorn::render
