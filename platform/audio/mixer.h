#pragma once

// Sums the sounds that play into one interleaved stereo stream: each voice a
// mono clip at its pitch (played faster or slower), with its ears' loudness,
// once or looping. No device here: the output pulls mix() from its own
// thread and guards the mixer with its lock; tests call mix() directly.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio/spatial_mix.h"

namespace zorn::audio {

// A mono clip of samples in -1..1.
struct SoundClip {
  std::vector<float> samples;
  int sampleRate = 48000;  // [Units: Hz] [Limit: > 0]
  // [Units: s]
  double length() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
  }
};

class Mixer {
 public:
  // `sampleRate`: the output's. [Units: Hz] [Limit: > 0]
  explicit Mixer(int sampleRate);

  // A voice, or 0 when there is no clip, no sample or no pitch.
  using VoiceId = std::uint32_t;
  VoiceId start(std::shared_ptr<const SoundClip> clip, StereoGains gains, float pitch = 1.0f,
                bool loop = false);
  // A voice that has ended or stopped ignores both.
  void setGains(VoiceId voice, StereoGains gains);
  void stop(VoiceId voice);
  bool isPlaying(VoiceId voice) const;
  std::size_t voiceCount() const { return voices_.size(); }

  // Fills `stereo` (left, right, left, ...) with the sum of the voices, each
  // sample kept in -1..1, and moves them on; ended voices go.
  void mix(std::span<float> stereo);
  int sampleRate() const { return sampleRate_; }

 private:
  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const SoundClip> clip;
    StereoGains gains;
    double position = 0.0;  // [Units: clip samples]
    double step = 1.0;      // clip samples per output sample
    bool loop = false;
  };
  int sampleRate_;
  VoiceId nextId_ = 1;
  std::vector<Voice> voices_;
};

}  // namespace zorn::audio
