#pragma once

// The ground polygons of a built mesh as plain data, and which of them reach
// each other: for checks of what a build made of a map.

#include "platform/nav/nav_mesh.h"

#include <cstdint>
#include <vector>

namespace zorn::nav {

struct NavPolygon {
  std::vector<Vector3> vertices;  // the outline, in order
  // The middle of the outline at the height of the mesh surface there.
  Vector3 centre{0.0f};
  // Polygons share an island exactly when a walk (links included) leads from
  // one to the other, in either direction. Islands count from 0.
  int island = 0;
};

std::vector<NavPolygon> polygonsOf(const NavMesh& mesh);

}  // namespace zorn::nav
