#include "platform/engine/color.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace zorn::engine {
namespace {

unsigned toByte(float channel) {
  // NaN reads as 0 so a broken colour cannot produce an out-of-range byte.
  const float clamped = std::isnan(channel) ? 0.0f : std::clamp(channel, 0.0f, 1.0f);
  return static_cast<unsigned>(std::lround(clamped * 255.0f));
}

}  // namespace

std::string Color::ToHexRGBA() const {
  return fmt::format("{:02X}{:02X}{:02X}{:02X}", toByte(r), toByte(g), toByte(b), toByte(a));
}

Color lerp(const Color& a, const Color& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace zorn::engine
