// The clip player on a manual clock: wrap modes, speed, rewind, fades, and
// the named events of a clip with their int argument.

#include "tests/platform/anim/anim_fixture.h"

namespace zorn::anim::testing {
namespace {

class ClipPlayerTest : public AnimWorld {
 protected:
  engine::Ref<ClipPlayer> clips = body->addComponent<ClipPlayer>();

  void SetUp() override {
    clips->addClip(Clip{"Fire", 0.2f, WrapMode::Default, {{"FireAudio", 0.0f, 0}}});
    clips->addClip(
        Clip{"Reload",
             1.0f,
             WrapMode::Once,
             {{"ReloadSound", 0.2f, 0}, {"ReloadSound", 0.6f, 1}, {"ReloadSound", 1.0f, 2}}});
    clips->addClip(Clip{"Idle", 0.5f, WrapMode::Loop, {{"Sway", 0.25f, 3}}});
    clips->addClip(Clip{"Aim", 0.4f, WrapMode::Clamp, {}});
  }
};

TEST_F(ClipPlayerTest, WrapModesDecideWhatHappensAtTheEnd) {
  struct WrapCase {
    const char* clip;
    double after;
    bool playing;
    float time;
  };
  const WrapCase cases[] = {
      {"Fire", 0.1, true, 0.1f},
      {"Fire", 0.25, false, 0.0f},  // default: once
      {"Idle", 0.6, true, 0.1f},
      {"Aim", 1.0, true, 0.4f},
  };
  for (const WrapCase& c : cases) {
    clips->stop();
    ASSERT_TRUE(clips->play(c.clip));
    clips->tick(static_cast<float>(c.after));
    EXPECT_EQ(clips->isPlaying(c.clip), c.playing) << c.clip << " " << c.after;
    EXPECT_NEAR(clips->state(c.clip)->time, c.time, 1e-4f) << c.clip;
  }
  EXPECT_FALSE(clips->play("Missing"));
  EXPECT_FLOAT_EQ(clips->length("Missing"), 0.0f);
  EXPECT_FLOAT_EQ(clips->length("Reload"), 1.0f);
}

TEST_F(ClipPlayerTest, EventsFireOnceEachWithTheirArgumentAtTheirTime) {
  clips->state("Reload")->speed = 0.5f;  // lasts 2 s
  clips->play("Reload");
  frames(3, 0.2);  // 0.3 s of clip
  EXPECT_EQ(events->heard, (std::vector<std::string>{"ReloadSound:0"}));
  frames(7, 0.2);  // 1.0 s of clip: the end event too, then it stops
  EXPECT_EQ(events->heard,
            (std::vector<std::string>{"ReloadSound:0", "ReloadSound:1", "ReloadSound:2"}));
  EXPECT_FALSE(clips->isPlaying("Reload"));

  events->heard.clear();
  clips->play("Fire");
  world.step(0.01);  // played from its start: the event at 0 fires
  EXPECT_EQ(events->heard, (std::vector<std::string>{"FireAudio:0"}));
  world.step(0.01);
  EXPECT_EQ(events->heard.size(), 1u);

  events->heard.clear();
  clips->play("Idle");
  clips->tick(1.3f);  // two and a half passes of a 0.5 s loop
  EXPECT_EQ(events->heard, (std::vector<std::string>{"Sway:3", "Sway:3", "Sway:3"}));
}

TEST_F(ClipPlayerTest, RewindStopAndPlayAloneKeepOneClipGoing) {
  clips->play("Idle");
  world.step(0.3);
  clips->rewind("Idle");
  EXPECT_FLOAT_EQ(clips->state("Idle")->time, 0.0f);
  EXPECT_TRUE(clips->isPlaying("Idle"));
  clips->play("Reload");
  EXPECT_FALSE(clips->isPlaying("Idle"));
  clips->stop("Reload");
  EXPECT_FALSE(clips->isPlaying());
}

TEST_F(ClipPlayerTest, ACrossFadeBlendsInOverItsLengthAndStopsTheOthers) {
  clips->play("Idle");
  clips->crossFade("Aim", 0.2f);
  world.step(0.1);
  EXPECT_NEAR(clips->state("Aim")->weight, 0.5f, 1e-4f);
  EXPECT_NEAR(clips->state("Idle")->weight, 0.5f, 1e-4f);
  EXPECT_TRUE(clips->isPlaying("Idle"));
  world.step(0.1);
  EXPECT_FLOAT_EQ(clips->state("Aim")->weight, 1.0f);
  EXPECT_FALSE(clips->isPlaying("Idle"));
  EXPECT_TRUE(clips->isPlaying("Aim"));
}

}  // namespace
}  // namespace zorn::anim::testing
