#include "game/config/Color.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

namespace zorn::game {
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

}  // namespace zorn::game
