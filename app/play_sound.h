#pragma once

// The window's sound: what the world's audio sources were asked to play
// (play, one-shots, stop, pause), heard from the current camera through the
// sound device. A clip plays from content/sounds/NAME.wav when there is one,
// else as a sound made up from its name. Looping sources follow their object
// and the camera each frame; one-shots are placed where they started.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/audio/audio_source.h"
#include "platform/audio/mixer.h"
#include "platform/audio/sdl/sdl_audio_output.h"
#include "platform/engine/object.h"
#include "platform/render/gl/scene_renderer.h"

namespace zorn::engine {
class World;
}

namespace zorn::app {

class PlaySound {
 public:
  // `sounds`: the folder of recorded clips.
  PlaySound(audio::SdlAudioOutput& output, std::filesystem::path sounds);

  // Once a frame, after the world stepped: starts the new calls' sounds and
  // places the playing ones for `camera`.
  void Hear(engine::World& world, const render::Camera& camera);

  // Where a source at `position` is heard from `camera` by the world's listener.
  static audio::StereoGains GainsFor(const audio::AudioSource& source, const render::Camera& camera,
                                     float listenerVolume);

 private:
  std::shared_ptr<const audio::SoundClip> Clip(const std::string& name);

  struct Followed {
    std::uint64_t calls = 0;
    audio::Mixer::VoiceId voice = 0;  // the source's own clip (play), 0 for none
  };
  audio::SdlAudioOutput& output_;
  std::filesystem::path sounds_;
  std::unordered_map<engine::Ref<audio::AudioSource>, Followed> sources_;
  std::map<std::string, std::shared_ptr<const audio::SoundClip>> clips_;
};

}  // namespace zorn::app
