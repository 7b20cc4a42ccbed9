#include "platform/engine/random.h"

#include <cmath>
#include <numbers>

namespace zorn::engine {

float Random::value() {
  // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 reaches 1.
  constexpr float kScale = 1.0f / 16777215.0f;
  return static_cast<float>(engine_() >> 8) * kScale;
}

bool Random::chance(double probability) {
  // 32 bits over 2^32: uniform in [0, 1), so a probability of 1 always holds.
  const double draw = static_cast<double>(engine_()) / 4294967296.0;
  return draw < probability;
}

float Random::range(float min, float max) {
  if (!(max > min)) return min;
  return std::min(max, min + (max - min) * value());
}

int Random::range(int min, int max) {
  if (max <= min) return min;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  // Reject the top remainder of the generator's range so every value is equally likely.
  const std::uint64_t limit = (std::uint64_t{1} << 32) / span * span;
  std::uint64_t draw;
  do {
    draw = engine_();
  } while (draw >= limit);
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(draw % span));
}

Vector3 Random::insideUnitSphere() {
  for (;;) {
    Vector3 p{value() * 2.0f - 1.0f, value() * 2.0f - 1.0f, value() * 2.0f - 1.0f};
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    Vector2 p{value() * 2.0f - 1.0f, value() * 2.0f - 1.0f};
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vector3 Random::onUnitSphere() {
  // Archimedes: a uniform height and a uniform angle give a uniform surface point.
  const float z = value() * 2.0f - 1.0f;
  const float angle = value() * 2.0f * std::numbers::pi_v<float>;
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return Vector3{r * std::cos(angle), r * std::sin(angle), z};
}

Quaternion Random::rotation() {
  // Shoemake's uniform random unit quaternion.
  const float u1 = value();
  const float a = value() * 2.0f * std::numbers::pi_v<float>;
  const float b = value() * 2.0f * std::numbers::pi_v<float>;
  const float s1 = std::sqrt(1.0f - u1);
  const float s2 = std::sqrt(u1);
  Quaternion q;
  q.x = s1 * std::sin(a);
  q.y = s1 * std::cos(a);
  q.z = s2 * std::sin(b);
  q.w = s2 * std::cos(b);
  return glm::normalize(q);
}

}  // namespace zorn::engine
