/*
 * Resamples each voice to the output rate and adds it into a stereo buffer. start() fixes a
 * voice's step through its clip, and mix() carries the fractional position from one call to the
 * next, so sound runs on across buffers. A voice leaves the list through stop() or, if it does not
 * loop, at the end of the mix() that finishes it.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace zorn::audio {

Mixer::Mixer(int sampleRate) : sampleRate_(std::max(sampleRate, 1)) {}

Mixer::VoiceId Mixer::start(std::shared_ptr<const SoundClip> clip, StereoGains gains, float pitch,
                            bool loop) {
  if (!clip || clip->samples.empty() || clip->sampleRate <= 0 || !std::isfinite(pitch) ||
      pitch <= 0.0f)
    return 0;
  Voice voice;
  voice.id = nextId_++;
  // 0 means no voice, so the counter skips it on wrapping.
  if (nextId_ == 0) nextId_ = 1;
  // A 24000 Hz clip at pitch 1 moves 0.5 samples per frame of a 48000 Hz output.
  voice.step = static_cast<double>(pitch) * clip->sampleRate / sampleRate_;
  voice.clip = std::move(clip);
  voice.gains = gains;
  voice.loop = loop;
  voices_.push_back(std::move(voice));
  return voices_.back().id;
}

void Mixer::setGains(VoiceId id, StereoGains gains) {
  for (Voice& voice : voices_)
    if (voice.id == id) voice.gains = gains;
}

void Mixer::stop(VoiceId id) {
  std::erase_if(voices_, [id](const Voice& voice) { return voice.id == id; });
}

bool Mixer::isPlaying(VoiceId id) const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [id](const Voice& voice) { return voice.id == id; });
}

void Mixer::mix(std::span<float> stereo) {
  std::fill(stereo.begin(), stereo.end(), 0.0f);
  const std::size_t frames = stereo.size() / 2;
  for (Voice& voice : voices_) {
    const std::vector<float>& samples = voice.clip->samples;
    const double size = static_cast<double>(samples.size());
    for (std::size_t frame = 0; frame < frames; ++frame) {
      if (voice.position >= size) {
        if (!voice.loop) break;
        // fmod keeps the fraction and copes with steps longer than the clip: 250.5 in 100 samples
        // becomes 50.5.
        voice.position = std::fmod(voice.position, size);
      }
      // Between two samples, the straight line between them.
      const auto at = static_cast<std::size_t>(voice.position);
      // The last sample runs towards the first in a loop, else towards silence.
      const float next =
          at + 1 < samples.size() ? samples[at + 1] : (voice.loop ? samples[0] : 0.0f);
      const float t = static_cast<float>(voice.position - static_cast<double>(at));
      const float sample = samples[at] + (next - samples[at]) * t;
      stereo[frame * 2] += sample * voice.gains.left;
      stereo[frame * 2 + 1] += sample * voice.gains.right;
      voice.position += voice.step;
    }
  }
  std::erase_if(voices_, [](const Voice& voice) {
    return !voice.loop && voice.position >= static_cast<double>(voice.clip->samples.size());
  });
  // Clamped after the whole sum: 0.8 + 0.7 - 0.6 gives 0.9, where clamping on the way would give
  // 0.4.
  for (float& sample : stereo) sample = std::clamp(sample, -1.0f, 1.0f);
}

}  // namespace zorn::audio
