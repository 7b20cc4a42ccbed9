#pragma once

// A closed convex volume of solid geometry (a box, a ramp), as the planes that
// bound it. The mesh build fills each one in: Recast voxelises surfaces only,
// so the floor under a closed box would otherwise stay walkable inside it.

#include "platform/engine/math.h"

#include <array>
#include <optional>
#include <vector>

namespace zorn::nav {

using engine::Vector3;
using engine::Vector4;

struct NavSolid {
  // (n.x, n.y, n.z, d) with n pointing out: a point p is inside when
  // dot(n, p) <= d for every plane.
  std::vector<Vector4> planes;
  // [m] world box around the volume; nothing outside it is filled.
  Vector3 boundsMin{0.0f};
  Vector3 boundsMax{0.0f};

  // The heights [bottom, top] where the vertical line through (x, z) is
  // inside, clamped to the bounds; none where the line misses the volume.
  std::optional<std::array<float, 2>> columnAt(float x, float z) const;
};

}  // namespace zorn::nav
