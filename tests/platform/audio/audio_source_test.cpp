/*
 * Drives audio sources in worlds whose time is stepped by hand, so a clip's end falls on a known
 * step. The tests follow three things: when a source counts as playing, which calls it records,
 * and how loud it is for a listener at a given point. Each test builds its own world, because the
 * listener volume is kept per world.
 */
#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/engine/world.h"

namespace zorn::audio {
namespace {

TEST(AudioSource, PlaysUntilTheClipEndsUnlessLoopingOrStopped) {
  engine::World world;
  engine::Ref<engine::GameObject> object = world.createObject("Speaker");
  // The object is inactive during setup because a source plays on enable: the clip and its length
  // must be in place before activation.
  object->setActive(false);
  engine::Ref<AudioSource> source = object->addComponent<AudioSource>();
  source->clip = "shot";
  source->clipLength = 0.5f;
  object->setActive(true);  // plays on enable
  EXPECT_TRUE(source->isPlaying());
  world.step(0.25);
  EXPECT_TRUE(source->isPlaying());
  // 0.25 + 0.3 = 0.55 s, past the 0.5 s clip.
  world.step(0.3);
  EXPECT_FALSE(source->isPlaying());

  source->loop = true;
  source->play();
  // Two steps make 0.6 s, one full 0.5 s pass plus the 0.1 s that time() reports.
  world.step(0.3);
  world.step(0.3);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.1f, 1e-4f);
  source->stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST(AudioSource, WithoutAClipNothingPlaysAndDisablingStops) {
  engine::World world;
  engine::Ref<AudioSource> silent = world.createObject("a")->addComponent<AudioSource>();
  EXPECT_FALSE(silent->isPlaying());
  silent->clip = "music";
  silent->play();
  EXPECT_TRUE(silent->isPlaying());
  silent->setEnabled(false);
  EXPECT_FALSE(silent->isPlaying());
  silent->playOneShot("click");
  EXPECT_EQ(silent->lastOneShot(), "click");
  EXPECT_EQ(silent->oneShotCount(), 1);
}

TEST(AudioListener, VolumeIsPerWorldAndKeptInRange) {
  engine::World first;
  engine::World second;
  EXPECT_EQ(listenerVolume(first), 1.0f);
  setListenerVolume(first, 0.25f);
  // 3.0 is cut to 1.0, and the first world keeps its 0.25.
  setListenerVolume(second, 3.0f);
  EXPECT_EQ(listenerVolume(first), 0.25f);
  EXPECT_EQ(listenerVolume(second), 1.0f);
}

}  // namespace
}  // namespace zorn::audio

namespace zorn::audio {
namespace {

TEST(AudioSourceCalls, EveryCallIsRecordedWithTheSettingsItWasMadeWith) {
  engine::World world;
  engine::Ref<AudioSource> source = world.createObject("Gun")->addComponent<AudioSource>();
  source->playOnAwake = false;
  source->clip = "fire";
  source->pitch = 1.3f;
  source->spread = 90.0f;
  source->play();
  source->playOneShot("reload");
  source->stop();
  source->stop();  // not playing: nothing to record
  ASSERT_EQ(source->calls().size(), 3u);
  EXPECT_EQ(source->calls()[0].kind, AudioSource::Call::Kind::Play);
  EXPECT_FLOAT_EQ(source->calls()[0].pitch, 1.3f);
  EXPECT_FLOAT_EQ(source->calls()[0].spread, 90.0f);
  EXPECT_EQ(source->calls()[1].clip, "reload");
  EXPECT_EQ(source->calls()[2].kind, AudioSource::Call::Kind::Stop);
  // With the three calls above this makes 103, enough to reach the cap.
  for (int i = 0; i < 100; ++i) source->playOneShot("step");
  EXPECT_EQ(source->calls().size(), AudioSource::kCallsKept) << "a long match keeps the last ones";
}

TEST(AudioSourceCalls, APlacedSoundFallsSilentAtItsMaximumDistance) {
  engine::World world;
  engine::Ref<engine::GameObject> object = world.createObject("Steps");
  object->transform().setPosition({10, 0, 0});
  engine::Ref<AudioSource> source = object->addComponent<AudioSource>();
  source->volume = 0.8f;
  struct HeardCase {
    float blend;
    float listenerX;
    float heard;
  };
  source->maxDistance = 15.0f;
  // The source is at x = 10 with a reach of 15. A listener at 17.5 is 7.5 away, half the reach, so
  // 0.8 drops to 0.4. At 40 the placed part is silent, and a blend of 0.5 leaves half of 0.8.
  for (const HeardCase& c :
       {HeardCase{0.0f, 100.0f, 0.8f}, HeardCase{1.0f, 10.0f, 0.8f}, HeardCase{1.0f, 17.5f, 0.4f},
        HeardCase{1.0f, 40.0f, 0.0f}, HeardCase{0.5f, 40.0f, 0.4f}}) {
    source->spatialBlend = c.blend;
    EXPECT_NEAR(source->heardVolume({c.listenerX, 0, 0}), c.heard, 1e-5f)
        << c.blend << " " << c.listenerX;
  }
  // Unplaced, so distance plays no part: 0.8 * 0.5 = 0.4.
  setListenerVolume(world, 0.5f);
  source->spatialBlend = 0.0f;
  EXPECT_NEAR(source->heardVolume({0, 0, 0}), 0.4f, 1e-5f);
}

}  // namespace
}  // namespace zorn::audio
