/*
 * Runs three scene components through hand-stepped frames and checks what they leave on an audio
 * source, a game object and a material. Fields are mostly set while the object is still inactive,
 * then activation starts the component and each step call advances time by a chosen amount.
 * Expected values are therefore plain sums of frame lengths. The scrolling tests use a CoreWorld
 * instead of a bare world, because that component is driven through the update dispatcher held
 * there.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/core/GameDataAnswers.h"
#include "game/core/ks_AudioFader.h"
#include "game/core/ks_MaterialOffset.h"
#include "game/core/ks_NexoAudioDisabler.h"
#include "platform/audio/audio_source.h"
#include "platform/render/renderer.h"
#include "tests/game/core/core_fixture.h"

namespace zorn::game {
namespace {

using testing::CoreWorld;

// An object with a silent source and a fader, built inactive so the fader's
// fields are set before its first enable.
struct FaderRig {
  explicit FaderRig(engine::World& world) {
    object = world.createObject("Music");
    object->setActive(false);
    source = object->addComponent<audio::AudioSource>();
    source->clip = "theme";
    // With play-on-awake off, a playing source can be put down to the fader and not to its own
    // activation.
    source->playOnAwake = false;
    fader = object->addComponent<ks_AudioFader>();
  }
  engine::Ref<engine::GameObject> object;
  engine::Ref<audio::AudioSource> source;
  engine::Ref<ks_AudioFader> fader;
};

TEST(AudioFader, VolumeFollowsTheCurveEachFrameUpToTheTargetThenStays) {
  struct Case {
    const char* name;
    float target;
    float duration;
    Curve curve;
    std::vector<float> volumes;  // at the enable, then after each 0.25 s frame
  };
  // Volume is the curve read at elapsed time over duration, cut at the target. With target 0.6 the
  // third frame would reach 0.75 and is held at 0.6. A 0.5 s duration makes each 0.25 s frame
  // cover half the curve. The shaped curve gives 0.4 halfway to its key at 0.5, and 0.9 halfway
  // between 0.8 and 1. A zero duration lands on the target at once.
  const std::vector<Case> cases = {
      {"linear", 1.0f, 1.0f, Curve::Linear(0, 0, 1, 1), {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
      {"capped at target", 0.6f, 1.0f, Curve::Linear(0, 0, 1, 1), {0.25f, 0.5f, 0.6f, 0.6f, 0.6f}},
      {"half-second fade", 1.0f, 0.5f, Curve::Linear(0, 0, 1, 1), {0.5f, 1.0f, 1.0f, 1.0f, 1.0f}},
      {"shaped curve",
       1.0f,
       1.0f,
       Curve({{0, 0}, {0.5f, 0.8f}, {1, 1}}),
       {0.4f, 0.8f, 0.9f, 1.0f, 1.0f}},
      {"no duration", 1.0f, 0.0f, Curve::Linear(0, 0, 1, 1), {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::World world;
    FaderRig rig(world);
    rig.fader->TargetVolume = c.target;
    rig.fader->FadeDutation = c.duration;
    rig.fader->FadeInCurve = c.curve;
    // Gives the world a 0.25 s frame before the enable, which the first entry of each volume list
    // counts on.
    world.step(0.25);
    // The fade's first step runs at once, with the frame time of the frame it starts in.
    rig.object->setActive(true);
    EXPECT_TRUE(rig.source->isPlaying());
    for (std::size_t i = 0; i < c.volumes.size(); ++i) {
      if (i > 0) world.step(0.25);
      EXPECT_NEAR(rig.source->volume, c.volumes[i], 1e-4f) << "frame " << i;
    }
  }
}

TEST(AudioFader, DelayKeepsTheSourceSilentAndStopped) {
  engine::World world;
  FaderRig rig(world);
  rig.fader->Delay = 0.5f;
  // A non-zero start value shows that enabling itself silences the source, before the delay has
  // run.
  rig.source->volume = 0.9f;
  rig.object->setActive(true);
  EXPECT_EQ(rig.source->volume, 0.0f);
  world.step(0.25);
  EXPECT_FALSE(rig.source->isPlaying());
  world.step(0.25);
  // Two 0.25 s frames use up the 0.5 s delay. The frame that starts the source also takes the
  // first fade step, so the volume is already 0.25 and not 0.
  EXPECT_TRUE(rig.source->isPlaying());
  EXPECT_NEAR(rig.source->volume, 0.25f, 1e-4f);
}

TEST(AudioFader, FadesAgainOnEveryEnableAndNotWhenSwitchedOff) {
  engine::World world;
  FaderRig rig(world);
  rig.object->setActive(true);
  for (int frame = 0; frame < 5; ++frame) world.step(0.25);
  EXPECT_NEAR(rig.source->volume, 1.0f, 1e-4f);
  rig.object->setActive(false);
  rig.object->setActive(true);
  EXPECT_NEAR(rig.source->volume, 0.25f, 1e-4f);  // started over

  FaderRig off(world);
  off.fader->FadeInOnStart = false;
  off.source->volume = 0.7f;
  off.object->setActive(true);
  world.step(0.25);
  EXPECT_EQ(off.source->volume, 0.7f);
  EXPECT_FALSE(off.source->isPlaying());
}

TEST(NexoAudioDisabler, WaitsForTheDataThenKeepsOrDropsTheVoiceObject) {
  struct Case {
    const char* name;
    bool voice;
    bool global;
    bool survivesSceneLoad;
  };
  // The global flag matters only when voice is on: with voice off the object goes although it is
  // marked global.
  const std::vector<Case> cases = {
      {"voice off", false, true, false},
      {"voice on, global", true, true, true},
      {"voice on, scene-bound", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::World world;
    world.registerScene("Next", [](engine::World&) {});
    engine::Ref<engine::GameObject> voice = world.createObject("Voice");
    voice->setActive(false);
    voice->addComponent<ks_NexoAudioDisabler>()->isGlobal = c.global;
    voice->setActive(true);
    for (int frame = 0; frame < 5; ++frame) world.step(0.1);
    ASSERT_TRUE(voice) << "gone before the data was loaded";

    bool loaded = false;
    GameDataAnswers& answers = GameDataAnswers::Of(world);
    // The answer reads the flag by reference, so setting it later is enough to make the data
    // appear cached.
    answers.isDataCached = [&loaded] { return loaded; };
    answers.UseVoiceChat = [&c] { return c.voice; };
    world.step(0.1);
    ASSERT_TRUE(voice);
    loaded = true;
    // Two frames are allowed before the check, so the result need not show in the very frame in
    // which the data appears.
    world.step(0.1);
    world.step(0.1);
    EXPECT_EQ(static_cast<bool>(voice), c.voice);
    world.loadScene("Next");
    EXPECT_EQ(static_cast<bool>(voice), c.survivesSceneLoad);
  }
}

TEST(MaterialOffset, ScrollsItsOwnMaterialInstanceByFrameTimeWithoutWrapping) {
  CoreWorld w;
  engine::Ref<engine::GameObject> object = w.world.createObject("Water");
  object->setActive(false);
  engine::Ref<render::Renderer> renderer = object->addComponent<render::Renderer>();
  // Taken before activation, so that the shared material can be compared with the instance the
  // scroller works on.
  std::shared_ptr<render::Material> shared = renderer->sharedMaterial();
  engine::Ref<ks_MaterialOffset> scroller = object->addComponent<ks_MaterialOffset>();
  scroller->XOffset = 1.0f;
  scroller->YOffset = -0.5f;
  scroller->useSecondLayer = true;
  scroller->SecondXOffset = 0.25f;
  object->setActive(true);
  ASSERT_TRUE(scroller->Mat);
  EXPECT_EQ(w.manager->regularUpdateArrayCount, 1);

  // Six frames of 0.25 s make 1.5 s: 1.0 * 1.5 = 1.5, -0.5 * 1.5 = -0.75 and 0.25 * 1.5 = 0.375.
  // An offset beyond 1 shows that nothing is wrapped.
  for (int frame = 0; frame < 6; ++frame) w.world.step(0.25);
  EXPECT_NEAR(scroller->Mat->textureOffset("_MainTex").x, 1.5f, 1e-5f);
  EXPECT_NEAR(scroller->Mat->textureOffset("_MainTex").y, -0.75f, 1e-5f);
  EXPECT_NEAR(scroller->Mat->textureOffset("_DetailAlbedoMap").x, 0.375f, 1e-5f);
  EXPECT_EQ(shared->textureOffset("_MainTex"), engine::Vector2(0.0f));
  EXPECT_TRUE(scroller->Mat == renderer->material());
}

TEST(MaterialOffset, WithoutARendererScrollsNothing) {
  CoreWorld w;
  engine::Ref<ks_MaterialOffset> scroller = w.spawn<ks_MaterialOffset>("Bare");
  scroller->XOffset = 1.0f;
  w.world.step(0.25);
  EXPECT_FALSE(scroller->Mat);
  // A frame of 0.25 s at offset speed 1 would have given 0.25 if the scroller had run without a
  // material.
  EXPECT_EQ(scroller->X, 0.0f);
}

}  // namespace
}  // namespace zorn::game
