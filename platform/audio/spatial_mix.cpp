/*
 * Turns a source's distance and direction into two ear gains. distanceVolume() sets how loud the
 * sound is, and placeSound() scales that by the listener's volume and splits it between the ears.
 */
#include "platform/audio/spatial_mix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorn::audio {

namespace {

// The finite check comes first because clamp would let NaN through; infinity also gives 0, not 1.
float unit(float value) {
  return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

// With volume 0.8, blend 0.5 and distance 125 of 500, placed is 0.75 and the result 0.8 * (0.5 +
// 0.375) = 0.7.
float distanceVolume(const SoundPlacement& sound, float distance) {
  const float base = unit(sound.volume);
  const float blend = unit(sound.spatialBlend);
  if (blend == 0.0f) return base;
  const float reach =
      std::isfinite(sound.maxDistance) && sound.maxDistance > 0.0f ? sound.maxDistance : 0.0f;
  const float placed =
      reach > 0.0f && std::isfinite(distance) ? std::max(0.0f, 1.0f - distance / reach) : 0.0f;
  return base * ((1.0f - blend) + blend * placed);
}

StereoGains placeSound(const SoundPlacement& sound, const engine::Vector3& source,
                       const ListenerPose& listener) {
  const engine::Vector3 offset = source - listener.position;
  const float distance = glm::length(offset);
  const float loud = distanceVolume(sound, distance) * unit(listener.volume);
  float pan = 0.0f;  // -1 left .. 1 right
  if (distance > 1e-4f && std::isfinite(distance)) {
    const engine::Vector3 right = listener.rotation * engine::Vector3{1.0f, 0.0f, 0.0f};
    pan = glm::dot(offset / distance, right);
    // A wide source comes from everywhere a little; an unplaced one from nowhere.
    const float spread =
        std::isfinite(sound.spread) ? std::clamp(sound.spread, 0.0f, 360.0f) : 0.0f;
    pan *= unit(sound.spatialBlend) * (1.0f - spread / 360.0f);
  }
  // Maps pan -1..1 to 0..90 degrees: pan 0 gives 45 degrees and about 0.707 of loud in each ear.
  const float angle = (pan + 1.0f) * std::numbers::pi_v<float> * 0.25f;
  // Equal power: left² + right² is the same wherever the source is.
  return StereoGains{loud * std::cos(angle), loud * std::sin(angle)};
}

}  // namespace zorn::audio
