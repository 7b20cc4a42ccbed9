#pragma once

#include <cstdint>
#include <random>

#include "platform/engine/math.h"

namespace zorn::engine {

// A seedable source of game randomness. The mapping from the generator's
// output to each value is our own (not the standard library's distributions,
// which differ between implementations), so a seed replays the same run on
// every platform.
class Random {
 public:
  explicit Random(std::uint32_t seed = 5489u) : engine_(seed) {}
  // A 64-bit seed folded to the generator's 32 bits; one below 2^32 is taken as it is.
  static Random fromSeed64(std::uint64_t seed) {
    return Random(static_cast<std::uint32_t>(seed ^ (seed >> 32)));
  }

  void seed(std::uint32_t seed) { engine_.seed(seed); }

  // Uniform in [0, 1], both ends included.
  float value();
  // True with this probability [Limit: 0..1]: never at 0 or below, always
  // at 1 or above; one draw either way.
  bool chance(double probability);
  // Uniform in [min, max], both ends included; min when max <= min.
  float range(float min, float max);
  // Uniform in [min, max): the upper end is excluded; min when max <= min.
  int range(int min, int max);
  // A point uniformly distributed inside (or on) the unit sphere / circle.
  Vector3 insideUnitSphere();
  Vector2 insideUnitCircle();
  // A point uniformly distributed on the surface of the unit sphere.
  Vector3 onUnitSphere();
  // A uniformly distributed rotation.
  Quaternion rotation();

  // The underlying generator, for algorithms such as std::shuffle.
  std::mt19937& engine() { return engine_; }

 private:
  std::mt19937 engine_;
};

}  // namespace zorn::engine
