/*
 * Keeps playback as a flag plus a start time and makes no sound itself. Position and end of clip
 * are worked out from the world's clock when asked. Enabling and disabling the component drive
 * play and stop, while the listener volume is held per world, apart from each source's own volume.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/world.h"

namespace zorn::audio {
namespace {

struct Listener {
  float volume = 1.0f;
};

}  // namespace

void AudioSource::play() {
  if (clip.empty()) return;
  playing_ = true;
  startedAt_ = world().time().timeAsDouble();
}

void AudioSource::stop() {
  playing_ = false;
}

void AudioSource::pause() {
  playing_ = false;
}

void AudioSource::playOneShot(const std::string& oneShotClip, float /*volumeScale*/) {
  if (oneShotClip.empty()) return;
  lastOneShot_ = oneShotClip;
  oneShotCount_ += 1;
}

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  if (loop || clipLength <= 0.0f) return true;
  return time() < clipLength;
}

float AudioSource::time() const {
  if (!playing_) return 0.0f;
  // Subtracts in double and narrows only the difference, so a large start time costs no precision.
  const float elapsed = static_cast<float>(world().time().timeAsDouble() - startedAt_);
  // Five seconds into a looping clip of length 2 reads 1.
  if (loop && clipLength > 0.0f) return std::fmod(elapsed, clipLength);
  return elapsed;
}

void AudioSource::setVolume(float value) {
  volume = std::clamp(value, 0.0f, 1.0f);
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() {
  stop();
}

float listenerVolume(const engine::World& world) {
  const Listener* listener = world.findLocal<Listener>();
  return listener != nullptr ? listener->volume : 1.0f;
}

void setListenerVolume(engine::World& world, float volume) {
  world.local<Listener>().volume = std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace zorn::audio
