#pragma once

// A sound emitter on a scene object and the listener volume of a world. Runs
// headless: it keeps the playback state that game code and tests read back.

#include <string>

#include "platform/engine/component.h"

namespace zorn::engine {
class World;
}

namespace zorn::audio {

class AudioSource : public engine::Component {
 public:
  // Name of the clip resource; empty plays nothing.
  std::string clip;
  // [Limit: 0..1]
  float volume = 1.0f;
  // Playback rate and so the tone: 2 is an octave up. [Limit: > 0]
  float pitch = 1.0f;
  // 0 plays the same in every ear wherever it is, 1 is placed in the world. [Limit: 0..1]
  float spatialBlend = 0.0f;
  // Beyond this distance a placed sound is silent. [Units: m] [Limit: > 0]
  float maxDistance = 500.0f;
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

  void onEnable() override;
  void onDisable() override;

 private:
  bool playing_ = false;
  double startedAt_ = 0.0;
  std::string lastOneShot_;
  int oneShotCount_ = 0;
};

// The master volume of a world's listener. [Limit: 0..1] Default 1.
float listenerVolume(const engine::World& world);
void setListenerVolume(engine::World& world, float volume);

}  // namespace zorn::audio
