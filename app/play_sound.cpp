/*
 * Turns the calls recorded on a world's audio sources into voices of the mixer. Hear compares each
 * source's running call count with the count it handled last, loads the clips the new calls need,
 * then locks the device and carries those calls out in order. It then places each source's current
 * voice for the camera and forgets sources that are gone or disabled.
 */
#include "app/play_sound.h"

#include <algorithm>
#include <vector>

#include "platform/audio/clip_synth.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::app {

using audio::AudioSource;
using Kind = AudioSource::Call::Kind;

namespace {

// A source first seen with calls this recent still sounds them. [Units: s]
constexpr double kFreshCall = 0.1;

audio::SoundPlacement PlacementOf(const AudioSource::Call& call) {
  return audio::SoundPlacement{call.volume, call.spatialBlend, call.maxDistance, call.spread};
}

audio::ListenerPose ListenerOf(const render::Camera& camera, float volume) {
  return audio::ListenerPose{camera.position, camera.rotation, volume};
}

}  // namespace

PlaySound::PlaySound(audio::SdlAudioOutput& output, std::filesystem::path sounds)
    : output_(output), sounds_(std::move(sounds)) {}

audio::StereoGains PlaySound::GainsFor(const AudioSource& source, const render::Camera& camera,
                                       float listenerVolume) {
  return audio::placeSound(
      audio::SoundPlacement{source.volume, source.spatialBlend, source.maxDistance, source.spread},
      source.transform().position(), ListenerOf(camera, listenerVolume));
}

// The result is cached by name whether it was read or synthesized, so a missing or unreadable file
// is tried, and warned about, only once per name.
std::shared_ptr<const audio::SoundClip> PlaySound::Clip(const std::string& name) {
  auto found = clips_.find(name);
  if (found != clips_.end()) return found->second;
  std::shared_ptr<const audio::SoundClip> clip;
  const std::filesystem::path file = sounds_ / (name + ".wav");
  std::error_code missing;
  // This overload reports file system errors through `missing` instead of throwing; such an error
  // counts as no file.
  if (std::filesystem::is_regular_file(file, missing)) {
    std::string error;
    clip = output_.loadWav(file, error);
    if (!clip) engine::Log::warning("Sound {}: {}", file.string(), error);
  }
  if (!clip)
    clip =
        std::make_shared<const audio::SoundClip>(audio::synthesizeClip(name, output_.sampleRate()));
  return clips_.emplace(name, std::move(clip)).first->second;
}

void PlaySound::Hear(engine::World& world, const render::Camera& camera) {
  const float master = audio::listenerVolume(world);
  const audio::ListenerPose listener = ListenerOf(camera, master);
  const double now = world.time().timeAsDouble();
  std::vector<engine::Ref<AudioSource>> present = world.findObjectsOfType<AudioSource>();
  // The calls since the last frame, oldest first (as many as the source kept).
  auto fresh = [this](const engine::Ref<AudioSource>& source) {
    auto known = sources_.find(source);
    const std::uint64_t seen = known != sources_.end() ? known->second.calls : 0;
    // With 12 calls made, 9 handled and only 2 still kept, this gives min(3, 2) = 2, so the index
    // arithmetic below cannot run past the front of the list.
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(source->callCount() - seen, source->calls().size()));
  };
  // Clips are read before the device is held: a file read never stalls the sound.
  for (const engine::Ref<AudioSource>& source : present) {
    const auto& calls = source->calls();
    for (std::size_t i = calls.size() - fresh(source); i < calls.size(); ++i)
      if (calls[i].kind == Kind::Play || calls[i].kind == Kind::OneShot) Clip(calls[i].clip);
  }

  audio::SdlAudioOutput::Lock lock(output_);
  audio::Mixer& mixer = lock.mixer();
  for (const engine::Ref<AudioSource>& source : present) {
    const std::size_t news = fresh(source);
    auto [entry, first] = sources_.try_emplace(source);
    Followed& followed = entry->second;
    const auto& calls = source->calls();
    for (std::size_t i = calls.size() - news; i < calls.size(); ++i) {
      const AudioSource::Call& call = calls[i];
      // On first meeting a source, a call 0.3 s old is passed over and one 0.05 s old still
      // sounds. Calls passed over count as handled below and do not come back next frame.
      if (first && now - call.time > kFreshCall) continue;
      const audio::StereoGains gains =
          audio::placeSound(PlacementOf(call), source->transform().position(), listener);
      switch (call.kind) {
        case Kind::Play:
          // A source has one voice of its own, so a new play replaces the sound of the one before.
          mixer.stop(followed.voice);
          followed.voice = mixer.start(Clip(call.clip), gains, call.pitch, source->loop);
          break;
        case Kind::OneShot:
          // The voice id is not kept, so a later stop on the source leaves a one-shot running to
          // its end.
          mixer.start(Clip(call.clip), gains, call.pitch);
          break;
        case Kind::Stop:
        case Kind::Pause:
          mixer.stop(followed.voice);
          followed.voice = 0;
          break;
      }
    }
    followed.calls = source->callCount();
    // Uses the source's present volume and distance settings rather than those stored with the
    // call, so changes made during play are heard.
    if (followed.voice != 0) mixer.setGains(followed.voice, GainsFor(*source, camera, master));
  }
  // Sources gone with their objects (or switched off) fall silent.
  for (auto it = sources_.begin(); it != sources_.end();) {
    // A source forgotten here and enabled again later counts as newly met, so its old calls face
    // the freshness test again.
    if (it->first && it->first->isActiveAndEnabled()) {
      ++it;
      continue;
    }
    mixer.stop(it->second.voice);
    it = sources_.erase(it);
  }
}

}  // namespace zorn::app
