/*
 * Builds a mono clip from a name and a sample rate alone. The words in the name pick a shape and
 * with it the length, and a hash of the name seeds the random draws. Samples are then written one
 * by one under an envelope that falls towards zero; equal input repeats the same draws and so the
 * same sound.
 */
#include "platform/audio/clip_synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "platform/engine/random.h"

namespace zorn::audio {

namespace {

enum class Shape { Burst, Thump, Click, Blip };

Shape shapeOf(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto has = [&](std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return lower.find(w) != std::string::npos; });
  };
  // The first list that matches wins: "FootSwitch" is a Thump although "switch" stands in the
  // Click list.
  if (has({"fire", "shot", "shoot", "gun", "explo", "grenade", "blast", "bomb"}))
    return Shape::Burst;
  if (has({"step", "foot", "land", "jump", "fall"})) return Shape::Thump;
  if (has({"reload", "clip", "mag", "draw", "equip", "pick", "switch", "empty"}))
    return Shape::Click;
  return Shape::Blip;
}

// FNV-1a over the bytes, because std::hash promises no fixed value across platforms. Case counts
// here: "Step" and "step" share a shape but not a seed.
std::uint32_t nameSeed(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return hash;
}

}  // namespace

SoundClip synthesizeClip(std::string_view name, int sampleRate) {
  SoundClip clip;
  clip.sampleRate = std::max(sampleRate, 1);
  engine::Random random(nameSeed(name));
  const Shape shape = shapeOf(name);
  const float seconds = shape == Shape::Burst   ? 0.22f
                        : shape == Shape::Thump ? 0.09f
                        : shape == Shape::Click ? 0.05f
                                                : 0.15f;
  // Drawn ahead of the noise for every shape; moving it would shift the later draws and change
  // existing sounds. It puts a Blip between 528 and 825 Hz.
  const float tone = random.range(0.8f, 1.25f);
  // Rounds down: a Click has 2400 samples at 48000 Hz but none at 1 Hz, and Mixer::start refuses
  // an empty clip.
  const auto count = static_cast<std::size_t>(seconds * static_cast<float>(clip.sampleRate));
  clip.samples.resize(count);
  constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
  float smooth = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(clip.sampleRate);
    // Halfway through, left is 0.5, which leaves a Blip 0.5 of its level, a Thump 0.25 and a Click
    // 0.0625.
    const float left = 1.0f - t / seconds;
    float sample = 0.0f;
    switch (shape) {
      case Shape::Burst:
        // Noise, darkened as it dies away.
        smooth += (random.range(-1.0f, 1.0f) - smooth) * (0.2f + 0.6f * left);
        sample = smooth * std::pow(left, 3.0f) * 0.9f;
        break;
      case Shape::Thump:
        sample = std::sin(kTau * 70.0f * tone * t) * left * left * 0.8f;
        break;
      case Shape::Click:
        sample = (std::sin(kTau * 1800.0f * tone * t) * 0.5f + random.range(-0.3f, 0.3f)) *
                 std::pow(left, 4.0f);
        break;
      case Shape::Blip:
        sample = std::sin(kTau * 660.0f * tone * t) * left * 0.35f;
        break;
    }
    clip.samples[i] = std::clamp(sample, -1.0f, 1.0f);
  }
  return clip;
}

}  // namespace zorn::audio
