/*
 * Keeps playback as a flag and a start on game time; position and end are worked out from these
 * when asked, so they need no update per frame. Calls that start or end a sound also go through
 * record(), with the settings of that moment. The listener's volume is one value per world, held
 * in the world's local storage and multiplied into heardVolume().
 */
#include "platform/audio/audio_source.h"
#include "platform/audio/spatial_mix.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::audio {
namespace {

struct Listener {
  float volume = 1.0f;
};

}  // namespace

void AudioSource::record(Call::Kind kind, const std::string& what) {
  // callCount_ goes on counting while the oldest entry drops out: after 70 calls 64 are kept, the
  // first of them the seventh made.
  if (calls_.size() == kCallsKept) calls_.pop_front();
  ++callCount_;
  const AudioSettings& now = *this;
  calls_.push_back(Call{now, kind, what, world().time().timeAsDouble()});
}

float AudioSource::heardVolume(const engine::Vector3& listener) const {
  return distanceVolume(SoundPlacement{volume, spatialBlend, maxDistance, spread},
                        engine::distance(transform().position(), listener)) *
         listenerVolume(world());
}

void AudioSource::play() {
  if (clip.empty()) return;
  record(Call::Kind::Play, clip);
  playing_ = true;
  startedAt_ = world().time().timeAsDouble();
}

void AudioSource::stop() {
  // playing_ stays set past the clip's end, so a stop then is still recorded; a source that was
  // not started records none.
  if (playing_) record(Call::Kind::Stop, clip);
  playing_ = false;
}

void AudioSource::pause() {
  if (playing_) record(Call::Kind::Pause, clip);
  playing_ = false;
}

void AudioSource::playOneShot(const std::string& oneShotClip, float /*volumeScale*/) {
  if (oneShotClip.empty()) return;
  lastOneShot_ = oneShotClip;
  oneShotCount_ += 1;
  record(Call::Kind::OneShot, oneShotClip);
}

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  if (loop || clipLength <= 0.0f) return true;
  return time() < clipLength;
}

float AudioSource::time() const {
  if (!playing_) return 0.0f;
  const float elapsed = static_cast<float>(world().time().timeAsDouble() - startedAt_);
  // A 2 s loop is at 1 s after 5 s.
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
