#pragma once

// The sound device: SDL2's audio pulls the mixer's stereo stream from its
// own thread; the game changes the mixer only while holding the output's
// lock. Clips come from WAV files (any format SDL reads, turned to mono at
// the mixer's rate).

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/mixer.h"

namespace zorn::audio {

class SdlAudioOutput {
 public:
  struct Opened {
    std::unique_ptr<SdlAudioOutput> output;
    std::string error;
  };
  // The default device (SDL_AUDIODRIVER chooses the driver; "dummy" plays
  // into nothing), started. [Units: Hz]
  static Opened open(int sampleRate = 48000);
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // Holds the device's thread off the mixer while it lives.
  class Lock {
   public:
    explicit Lock(SdlAudioOutput& output);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    Mixer& mixer() { return output_.mixer_; }

   private:
    SdlAudioOutput& output_;
  };

  int sampleRate() const { return mixer_.sampleRate(); }
  // Paused, the device pulls nothing and the voices stand still.
  void setPaused(bool paused);
  // The clip of a WAV file, or none with the reason in `error`.
  std::shared_ptr<const SoundClip> loadWav(const std::filesystem::path& file,
                                           std::string& error) const;

 private:
  explicit SdlAudioOutput(int sampleRate) : mixer_(sampleRate) {}
  static void pull(void* self, unsigned char* stream, int bytes);
  Mixer mixer_;
  unsigned device_ = 0;
};

}  // namespace zorn::audio
