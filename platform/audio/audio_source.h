#pragma once

// A sound emitter on a scene object and the listener volume of a world. Runs
// headless: it keeps the playback state that game code and tests read back.

#include <cstdint>
#include <deque>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace zorn::engine {
class World;
}

namespace zorn::audio {

// How a source sounds: its settings, and what each call it records kept of them.
struct AudioSettings {
  // [Limit: 0..1]
  float volume = 1.0f;
  // Playback rate and so the tone: 2 is an octave up. [Limit: > 0]
  float pitch = 1.0f;
  // 0 plays the same in every ear wherever it is, 1 is placed in the world. [Limit: 0..1]
  float spatialBlend = 0.0f;
  // Beyond this distance a placed sound is silent. [Units: m] [Limit: > 0]
  float maxDistance = 500.0f;
  // How wide a placed sound spreads between the ears. [Units: degrees] [Limit: 0..360]
  float spread = 0.0f;
};

class AudioSource : public engine::Component, public AudioSettings {
 public:
  // Name of the clip resource; empty plays nothing.
  std::string clip;
  bool loop = false;
  // Starts the clip whenever the component becomes enabled.
  bool playOnAwake = true;
  // [Units: s] Length of the clip; 0 when unknown, in which case a clip plays until stopped.
  float clipLength = 0.0f;

  void play();
  void stop();
  void pause();
  // Plays alongside the current clip without changing it.
  void playOneShot(const std::string& oneShotClip, float volumeScale = 1.0f);
  // Playing and not yet past the clip's end (a looping clip never ends).
  bool isPlaying() const;
  // [Units: s] Playback position of the current clip.
  float time() const;

  // The last one-shot clip and how many were played.
  const std::string& lastOneShot() const { return lastOneShot_; }
  int oneShotCount() const { return oneShotCount_; }

  void setVolume(float value);

  // What was asked of this source, oldest first (the last kCallsKept), with
  // the settings in force at the time: what tests and tools hear.
  struct Call : AudioSettings {
    enum class Kind { Play, Stop, Pause, OneShot };
    Kind kind = Kind::Play;
    std::string clip;
    double time = 0.0;  // [Units: s] game time
  };
  static constexpr std::size_t kCallsKept = 64;
  const std::deque<Call>& calls() const { return calls_; }
  // Every call so far, kept or not: a reader that remembers it finds the new ones.
  std::uint64_t callCount() const { return callCount_; }

  // The volume a listener at `listener` hears: the source's, the listener's,
  // and for a placed sound falling off linearly to silence at maxDistance.
  float heardVolume(const engine::Vector3& listener) const;

  void onEnable() override;
  void onDisable() override;

 private:
  bool playing_ = false;
  double startedAt_ = 0.0;
  void record(Call::Kind kind, const std::string& what);

  std::string lastOneShot_;
  int oneShotCount_ = 0;
  std::deque<Call> calls_;
  std::uint64_t callCount_ = 0;
};

// The master volume of a world's listener. [Limit: 0..1] Default 1.
float listenerVolume(const engine::World& world);
void setListenerVolume(engine::World& world, float volume);

}  // namespace zorn::audio
