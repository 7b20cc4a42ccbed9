// The lobby's music and start-up screens: the black screen fades out after
// the data loads, the loading screen's animation shows while connecting and
// hides after the lobby is joined, and the music fades in to the stored
// volume and out when leaving for a room.

#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"
#include "tests/game/lobby/lobby_fixture.h"

namespace zorn::game {
namespace {

class LobbyScreens : public testing::LobbyFixture {
 protected:
  engine::Ref<anim::Animator> LoadingAnimation(const ks_Lobby& lobby) {
    return lobby.LoadingScreen->getComponentInChildren<anim::Animator>(true);
  }
};

TEST_F(LobbyScreens, TheBlackScreenFadesAndTheLoadingScreenShowsUntilTheLobbyIsJoined) {
  testing::LobbyPlayer& ada = AddPlayer("Ada");
  const ks_Lobby& lobby = *ada.lobby;
  ASSERT_TRUE(lobby.BlackScreen && lobby.LoadingScreen && lobby.LoadingScreenText);
  Run(0.3);
  EXPECT_EQ(lobby.BlackScreen->alpha(), 1.0f);
  EXPECT_TRUE(lobby.LoadingScreen->gameObject().activeSelf());
  EXPECT_FALSE(lobby.LoadingScreenText->text.empty());
  engine::Ref<anim::Animator> animation = LoadingAnimation(lobby);
  ASSERT_TRUE(animation);
  EXPECT_TRUE(animation->getBool("show"));
  EXPECT_EQ(animation->currentState(0), "show");

  // Black for half a second once the data is there, then a second's fade.
  Run(0.7);
  EXPECT_GT(lobby.BlackScreen->alpha(), 0.3f);
  EXPECT_LT(lobby.BlackScreen->alpha(), 0.9f);
  Run(1.0);
  EXPECT_FALSE(lobby.BlackScreen->gameObject().activeSelf());

  // The loading screen stays 2 s past the fade, then fades in half a second.
  ASSERT_TRUE(ada.client->inLobby());
  EXPECT_TRUE(lobby.LoadingScreen->gameObject().activeSelf());
  Run(1.4);
  EXPECT_TRUE(animation->getBool("show"));
  Run(0.3);
  EXPECT_FALSE(animation->getBool("show"));
  EXPECT_TRUE(lobby.LoadingScreen->gameObject().activeSelf());
  EXPECT_LT(lobby.LoadingScreen->alpha(), 1.0f);
  Run(0.5);
  EXPECT_FALSE(lobby.LoadingScreen->gameObject().activeSelf());
}

TEST_F(LobbyScreens, TheMusicFadesInToTheStoredVolumeAndOutForARoom) {
  testing::LobbyPlayer& ada = AddPlayer("Ada");
  const ks_Lobby& lobby = *ada.lobby;
  Run(10.0);
  ASSERT_TRUE(lobby.BackSource);
  EXPECT_EQ(lobby.BackSource->clip, "lobby_music");
  EXPECT_TRUE(lobby.BackSource->loop);
  EXPECT_TRUE(lobby.BackSource->isPlaying());
  EXPECT_NEAR(lobby.BackSource->volume, 0.1f, 0.02f);  // a hundredth a second
  Run(30.0);
  EXPECT_FLOAT_EQ(lobby.BackSource->volume, lobby.BackgroundVolume);
  EXPECT_LE(lobby.BackgroundVolume, lobby.MaxBackgroundVolume);

  const float before = lobby.BackSource->volume;
  In(ada, [](ks_Lobby& l) { l.CreateRoom(); });
  Run(2.0 * kLobbyFrame);
  ASSERT_TRUE(lobby.BackSource);  // still in the lobby scene
  // Half the volume a second: a frame's worth at once, then one a frame.
  EXPECT_NEAR(lobby.BackSource->volume, before - 0.5f * 3.0f * kLobbyFrame, 0.001f);
}

}  // namespace
}  // namespace zorn::game
