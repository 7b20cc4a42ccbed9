// The window's sound on SDL's dummy audio driver (no device needed): what
// the audio sources were asked, placed for the camera in the mixer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/play_sound.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/sdl/sdl_audio_output.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace zorn::app {
namespace {

using engine::Vector3;

class PlaySoundTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio::SdlAudioOutput::Opened opened = audio::SdlAudioOutput::open();
    ASSERT_TRUE(opened.output) << opened.error;
    output_ = std::move(opened.output);
    // The device stands still: the test mixes by hand.
    output_->setPaused(true);
    sound_ = std::make_unique<PlaySound>(*output_, "/nonexistent");
  }

  engine::Ref<audio::AudioSource> Source(Vector3 at) {
    engine::Ref<engine::GameObject> object = world_.createObject("Gun");
    object->transform().setPosition(at);
    engine::Ref<audio::AudioSource> source = object->addComponent<audio::AudioSource>();
    source->playOnAwake = false;
    source->spatialBlend = 1.0f;
    source->maxDistance = 100.0f;
    return source;
  }

  // The camera at the origin facing +z: +x is on its right.
  void Hear() { sound_->Hear(world_, render::Camera{}); }

  struct Ears {
    float left = 0.0f;
    float right = 0.0f;
    std::size_t voices = 0;
  };
  // A few frames of the mix: each ear's loudest sample.
  Ears Mix() {
    audio::SdlAudioOutput::Lock lock(*output_);
    Ears ears;
    ears.voices = lock.mixer().voiceCount();
    std::vector<float> out(2 * 256);
    lock.mixer().mix(out);
    for (std::size_t i = 0; i < out.size(); i += 2) {
      ears.left = std::max(ears.left, std::abs(out[i]));
      ears.right = std::max(ears.right, std::abs(out[i + 1]));
    }
    return ears;
  }

  engine::World world_;
  engine::World::Scope scope_{world_};
  std::unique_ptr<audio::SdlAudioOutput> output_;
  std::unique_ptr<PlaySound> sound_;
};

TEST_F(PlaySoundTest, AShotOnTheRightIsHeardOnTheRightOnce) {
  engine::Ref<audio::AudioSource> gun = Source({20.0f, 0.0f, 0.0f});
  Hear();
  EXPECT_EQ(Mix().voices, 0u);
  gun->playOneShot("Fire");
  Hear();
  const Ears ears = Mix();
  EXPECT_EQ(ears.voices, 1u);
  EXPECT_GT(ears.right, 0.05f);
  EXPECT_LT(ears.left, ears.right * 0.05f);
  // Heard again, the same call starts nothing new.
  Hear();
  EXPECT_LE(Mix().voices, 1u);
}

TEST_F(PlaySoundTest, ALoopingSourceFollowsItsObjectAndStopsWithIt) {
  engine::Ref<audio::AudioSource> engineNoise = Source({20.0f, 0.0f, 0.0f});
  engineNoise->clip = "Engine";
  engineNoise->loop = true;
  engineNoise->play();
  Hear();
  Ears ears = Mix();
  EXPECT_EQ(ears.voices, 1u);
  EXPECT_GT(ears.right, ears.left * 10.0f);
  // Over to the left, and out of reach.
  engineNoise->transform().setPosition({-20.0f, 0.0f, 0.0f});
  Hear();
  ears = Mix();
  EXPECT_GT(ears.left, ears.right * 10.0f);
  engineNoise->transform().setPosition({-200.0f, 0.0f, 0.0f});
  Hear();
  ears = Mix();
  EXPECT_EQ(ears.voices, 1u);
  EXPECT_EQ(ears.left, 0.0f);
  engineNoise->stop();
  Hear();
  EXPECT_EQ(Mix().voices, 0u);
  // A destroyed source's clip goes with it.
  engineNoise->transform().setPosition({5.0f, 0.0f, 0.0f});
  engineNoise->play();
  Hear();
  EXPECT_EQ(Mix().voices, 1u);
  world_.destroy(engineNoise->gameObject().ref());
  world_.step(1.0 / 60.0);
  Hear();
  EXPECT_EQ(Mix().voices, 0u);
}

}  // namespace
}  // namespace zorn::app
