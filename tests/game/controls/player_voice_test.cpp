// The player's voice hooks on the touch controls: the talk button's press and
// release reach the owner's voice only while it is enabled, and the
// push-to-talk setting shows or hides the button through the voice.

#include <gtest/gtest.h>

#include "game/player/ks_PlayerVoice.h"
#include "tests/game/controls/controls_fixture.h"

namespace zorn::game {
namespace {

using controls_testing::Control;

class PlayerVoiceOnControls : public controls_testing::ControlsWorld {
 protected:
  PlayerVoiceOnControls() {
    voice = world.createObject("Player")->addComponent<ks_PlayerVoice>();
    step();
  }
  void hold(bool down) {
    if (down)
      fingers.down(3, at(Control::PushToTalk));
    else
      fingers.up(3);
    step(2);
  }
  bool buttonShown() { return controls->RectOf(Control::PushToTalk)->gameObject().activeSelf(); }

  engine::Ref<ks_PlayerVoice> voice;
};

TEST_F(PlayerVoiceOnControls, TheTalkButtonReachesTheVoiceWhileItIsEnabled) {
  voice->OnPushToTalkChange(true);
  EXPECT_TRUE(voice->PushToTalk);
  ASSERT_TRUE(buttonShown());

  hold(true);
  EXPECT_TRUE(voice->Transmitting);
  hold(false);
  EXPECT_FALSE(voice->Transmitting);

  voice->setEnabled(false);
  hold(true);
  EXPECT_FALSE(voice->Transmitting) << "a disabled voice still heard the button";
  hold(false);

  voice->setEnabled(true);
  hold(true);
  EXPECT_TRUE(voice->Transmitting);
  hold(false);

  voice->OnPushToTalkChange(false);
  EXPECT_FALSE(buttonShown());
  EXPECT_EQ(logs.count(engine::LogLevel::Error), 0u);
}

TEST_F(PlayerVoiceOnControls, MuteIsKeptAndOutlivingTheControlsIsHarmless) {
  voice->OnMuteChange(true);
  EXPECT_TRUE(voice->Muted);
  world.destroy(controls->gameObject().ref());
  step();
  voice->OnPushToTalkChange(true);
  voice->setEnabled(false);
  voice->setEnabled(true);
  EXPECT_FALSE(voice->Transmitting);
}

}  // namespace
}  // namespace zorn::game
