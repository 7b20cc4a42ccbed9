#pragma once

#include <string>

namespace zorn::engine {

// An RGBA colour with float channels in 0..1, as content and widgets use it.
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
  static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }

  // Eight upper-case hexadecimal digits RRGGBBAA; channels are clamped to
  // 0..1 and rounded to the nearest byte.
  std::string ToHexRGBA() const;

  friend bool operator==(const Color&, const Color&) = default;
};

// From a to b by t, with t clamped to 0..1.
Color lerp(const Color& a, const Color& b, float t);

}  // namespace zorn::engine
