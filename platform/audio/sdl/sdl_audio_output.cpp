/*
 * Plays a mixer's output through SDL2 and decodes WAV files into clips for it. open() starts the
 * audio subsystem and the device; from then on SDL calls pull() on its own thread, and pull() has
 * mixer_ fill each block. Game code shares that mixer_ and reaches it through a Lock. loadWav()
 * reads only the mixer's sample rate and takes no lock.
 */
#include "platform/audio/sdl/sdl_audio_output.h"

#include <SDL.h>

#include <span>
#include <vector>

namespace zorn::audio {

SdlAudioOutput::Opened SdlAudioOutput::open(int sampleRate) {
  Opened opened;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    opened.error = std::string("no audio: ") + SDL_GetError();
    return opened;
  }
  std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(sampleRate));
  SDL_AudioSpec wanted{};
  wanted.freq = sampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = &SdlAudioOutput::pull;
  // SDL hands this raw pointer to each callback. The object is on the heap, so its address
  // survives the move into opened.output.
  wanted.userdata = output.get();
  SDL_AudioSpec got{};
  // The last 0 allows no changes, so SDL converts for the hardware itself and pull() can count on
  // stereo floats.
  output->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (output->device_ == 0) {
    opened.error = std::string("no audio device: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return opened;
  }
  SDL_PauseAudioDevice(output->device_, 0);
  opened.output = std::move(output);
  return opened;
}

SdlAudioOutput::~SdlAudioOutput() {
  // Closed in the destructor's body because mixer_, which pull() uses, is destroyed only after it.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::pull(void* self, unsigned char* stream, int bytes) {
  // Called with the device's lock held: the mixer is this thread's now.
  auto* output = static_cast<SdlAudioOutput*>(self);
  // 1024 stereo frames arrive as 8192 bytes, which makes 2048 interleaved floats.
  output->mixer_.mix(std::span<float>(reinterpret_cast<float*>(stream),
                                      static_cast<std::size_t>(bytes) / sizeof(float)));
}

void SdlAudioOutput::setPaused(bool paused) {
  SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

SdlAudioOutput::Lock::Lock(SdlAudioOutput& output) : output_(output) {
  SDL_LockAudioDevice(output_.device_);
}

SdlAudioOutput::Lock::~Lock() {
  SDL_UnlockAudioDevice(output_.device_);
}

std::shared_ptr<const SoundClip> SdlAudioOutput::loadWav(const std::filesystem::path& file,
                                                         std::string& error) const {
  SDL_AudioSpec source{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(file.string().c_str(), &source, &data, &length) == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  // To mono floats at the mixer's rate.
  SDL_AudioCVT convert;
  const int built = SDL_BuildAudioCVT(&convert, source.format, source.channels, source.freq,
                                      AUDIO_F32SYS, 1, mixer_.sampleRate());
  if (built < 0) {
    error = SDL_GetError();
    SDL_FreeWAV(data);
    return nullptr;
  }
  // SDL converts in place, so the buffer needs room for growth: 2000 bytes of 16-bit samples
  // become 4000 as floats.
  std::vector<Uint8> buffer(static_cast<std::size_t>(length) * std::max(convert.len_mult, 1));
  std::copy_n(data, length, buffer.begin());
  SDL_FreeWAV(data);
  convert.buf = buffer.data();
  convert.len = static_cast<int>(length);
  if (built > 0 && SDL_ConvertAudio(&convert) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  auto clip = std::make_shared<SoundClip>();
  clip->sampleRate = mixer_.sampleRate();
  // built is 0 when the file already has the wanted format; the conversion is then skipped and the
  // source length stands.
  const int bytes = built > 0 ? convert.len_cvt : convert.len;
  const auto* samples = reinterpret_cast<const float*>(buffer.data());
  clip->samples.assign(samples, samples + bytes / static_cast<int>(sizeof(float)));
  return clip;
}

}  // namespace zorn::audio
