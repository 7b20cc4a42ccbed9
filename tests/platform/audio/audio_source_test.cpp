/*
 * Checks audio playback against stepped world time, without listening to any sound. A source
 * starts on enable or by play(), and ends by time, stop() or disabling; the listener volume is
 * held separately for each world.
 */
#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/engine/world.h"

namespace zorn::audio {
namespace {

TEST(AudioSource, PlaysUntilTheClipEndsUnlessLoopingOrStopped) {
  engine::World world;
  engine::Ref<engine::GameObject> object = world.createObject("Speaker");
  // Kept inactive so that the clip and its length are set before the enable that starts playback.
  object->setActive(false);
  engine::Ref<AudioSource> source = object->addComponent<AudioSource>();
  source->clip = "shot";
  source->clipLength = 0.5f;
  object->setActive(true);  // plays on enable
  EXPECT_TRUE(source->isPlaying());
  world.step(0.25);
  EXPECT_TRUE(source->isPlaying());
  // The total is now 0.55 s, past the 0.5 s clip.
  world.step(0.3);
  EXPECT_FALSE(source->isPlaying());

  source->loop = true;
  source->play();
  world.step(0.3);
  world.step(0.3);
  EXPECT_TRUE(source->isPlaying());
  // Two steps make 0.6 s, which wraps at 0.5 s to 0.1 s.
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
  // One-shots are recorded even while the source is disabled.
  silent->playOneShot("click");
  EXPECT_EQ(silent->lastOneShot(), "click");
  EXPECT_EQ(silent->oneShotCount(), 1);
}

TEST(AudioListener, VolumeIsPerWorldAndKeptInRange) {
  engine::World first;
  engine::World second;
  EXPECT_EQ(listenerVolume(first), 1.0f);
  setListenerVolume(first, 0.25f);
  // Above the range, so it is held at 1.
  setListenerVolume(second, 3.0f);
  EXPECT_EQ(listenerVolume(first), 0.25f);
  EXPECT_EQ(listenerVolume(second), 1.0f);
}

}  // namespace
}  // namespace zorn::audio
