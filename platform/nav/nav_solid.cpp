#include "platform/nav/nav_solid.h"

#include <algorithm>
#include <cmath>

namespace zorn::nav {

std::optional<std::array<float, 2>> NavSolid::columnAt(float x, float z) const {
  if (x < boundsMin.x || x > boundsMax.x || z < boundsMin.z || z > boundsMax.z) return std::nullopt;
  float bottom = boundsMin.y;
  float top = boundsMax.y;
  for (const Vector4& plane : planes) {
    // n.y * y <= rest along the line.
    const float rest = plane.w - plane.x * x - plane.z * z;
    if (std::abs(plane.y) < 1e-6f) {
      if (rest < 0.0f) return std::nullopt;  // a side wall the line stands outside of
    } else if (plane.y > 0.0f) {
      top = std::min(top, rest / plane.y);
    } else {
      bottom = std::max(bottom, rest / plane.y);
    }
  }
  if (!(bottom < top)) return std::nullopt;
  return std::array<float, 2>{bottom, top};
}

}  // namespace zorn::nav
