#pragma once

// The navigation input of a map: its solid triangles, the closed volumes of
// its solid boxes and ramps, and a two-way link up every ladder. Header only,
// so the map library needs no navigation code.

#include "platform/map/map_data.h"
#include "platform/nav/nav_mesh.h"

namespace zorn::map {

inline nav::NavGeometry navigationGeometry(const MapData& map) {
  TriangleSoup soup = map.navigationTriangles();
  nav::NavGeometry geometry;
  geometry.vertices = std::move(soup.vertices);
  geometry.indices = std::move(soup.indices);
  geometry.blocking = std::move(soup.blocking);
  for (const MapObject* ladder : map.objectsOf("Ladder")) {
    const std::array<Vector3, 3> points = ladderPoints(*ladder);
    geometry.links.push_back({points[0], points[2], 0.6f, true});
  }
  for (const Shape& shape : map.shapes) {
    if (!shape.solid) continue;
    std::vector<Vector4> planes = shape.boundingPlanes();
    if (planes.empty()) continue;
    const std::array<Vector3, 2> bounds = shape.worldBounds();
    geometry.solids.push_back({std::move(planes), bounds[0], bounds[1]});
  }
  return geometry;
}

}  // namespace zorn::map
