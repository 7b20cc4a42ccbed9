/*
 * Drives the HUD controller in an offline world, through direct calls, button presses and raised
 * events, and checks the texts, active flags and fade opacity that result. Small stub components
 * take the place of the kill camera panel, the match-finish check and the room menu, and record
 * what the controller tells them or give fixed answers. Fades, countdowns and notifier lines move
 * only when the world is stepped, so the tests run for a set time and then look. The HUD begins
 * with a fade of its own, which several tests first let run out.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/core/ks_EventHandler.h"
#include "game/hud/ks_UILeftNotifier.h"
#include "game/match/PlayerProperties.h"
#include "platform/engine/log.h"
#include "tests/game/hud/hud_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::Ref;

// Keeps each call with its arguments, so a test can tell one call from several.
struct KillPanelStub : engine::Component, IKillCamPanel {
  std::vector<std::pair<std::string, int>> shown;
  void Show(const std::string& killer, int gunId) override { shown.emplace_back(killer, gunId); }
};

// Reports a finished match from the moment it is added, so its mere presence changes how a fade
// behaves.
struct MatchFinishStub : engine::Component, IMatchFinish {
  bool finished = true;
  bool isFinish() const override { return finished; }
};

// Records joins, class changes and suicides in order; the other calls do nothing or give fixed
// answers.
struct RoomMenuStub : engine::Component, IRoomMenu {
  bool playing = false;
  std::vector<Team> joined;
  std::vector<PlayerClass> classes;
  int suicides = 0;
  bool isSpectatorMode() const override { return false; }
  void SetWaitForSpectator(bool) override {}
  bool isPlayingNow() const override { return playing; }
  bool isAutoTeam() const override { return false; }
  void JoinTeam(Team team) override { joined.push_back(team); }
  void OnSpectator(bool) override {}
  void Suicide() override { ++suicides; }
  void ChangeClass(PlayerClass playerClass) override { classes.push_back(playerClass); }
};

// Reads the lines from the panel's children rather than from the controller, so an expired line
// drops out once its object is gone.
std::vector<std::string> LeftLines(ks_UIReferences& hud) {
  std::vector<std::string> lines;
  for (const Ref<ks_UILeftNotifier>& line :
       hud.LeftNotifierPanel->getComponentsInChildren<ks_UILeftNotifier>())
    lines.push_back(line->m_Text->text);
  return lines;
}

// At 0 the text is still written, but its object is switched off in the same call.
TEST_F(HudFixture, SpawnProtectionCounterCountsDownAndHidesAtZero) {
  struct Case {
    int count;
    const char* text;
    bool shown;
  };
  for (const Case& c : {Case{2, "SPAWN PROTECTION 2", true}, Case{1, "SPAWN PROTECTION 1", true},
                        Case{0, "SPAWN PROTECTION 0", false}}) {
    hud().OnSpawnCount(c.count);
    EXPECT_EQ(hud().SpawnProtectionText->text, c.text);
    EXPECT_EQ(hud().SpawnProtectionText->gameObject().activeSelf(), c.shown) << c.count;
  }
}

TEST_F(HudFixture, KillCameraPanelShowsOnDeathCountsDownAndHidesAtSpawn) {
  // The stub sits on the kill camera object itself, and the controller passes the killer and gun
  // on to it there.
  Ref<KillPanelStub> panel = hud().KillCamUI->addComponent<KillPanelStub>();
  step();  // a death arrives inside a frame
  hud().OnKillCam(true, "Bob", 3);
  EXPECT_TRUE(hud().KillCamUI->activeSelf());
  ASSERT_EQ(panel->shown.size(), 1u);
  EXPECT_EQ(panel->shown[0], (std::pair<std::string, int>{"Bob", 3}));

  // The full respawn time is never shown: the value is taken after the first step.
  std::vector<std::string> labels{hud().RespawnCountText->text};
  // 400 frames are about 6.7 s, longer than the 5 s respawn time. Only changes are stored, so each
  // label appears once however many frames it stays up.
  for (int frame = 0; frame < 400; ++frame) {
    step();
    if (labels.back() != hud().RespawnCountText->text)
      labels.push_back(hud().RespawnCountText->text);
  }
  // The labels below hold only for a respawn time of 5, which gives 4 down to 0. If the game data
  // changes, this fails first and shows why.
  const int rt = static_cast<int>(data().PlayerRespawnTime);
  ASSERT_EQ(rt, 5);
  EXPECT_EQ(labels, (std::vector<std::string>{"Respawn in 4", "Respawn in 3", "Respawn in 2",
                                              "Respawn in 1", "Respawn in 0"}));

  ks_EventHandler::PlayerLocalSpawnEvent();
  EXPECT_FALSE(hud().KillCamUI->activeSelf());
}

// The parent object is what gets switched on and off, so the text is checked through it.
TEST_F(HudFixture, WaitingPlayersTextShowsItsLineOnlyWhenAsked) {
  hud().SetWaitingPlayersText("WAITING FOR PLAYERS 1 OF 2", true);
  EXPECT_EQ(hud().WaitingPlayersText->text, "WAITING FOR PLAYERS 1 OF 2");
  EXPECT_TRUE(hud().WaitingPlayersText->transform().parent()->gameObject().activeSelf());
  hud().SetWaitingPlayersText("", false);
  EXPECT_FALSE(hud().WaitingPlayersText->transform().parent()->gameObject().activeSelf());
}

// Still black at 0.9 s, partly clear at 1.5 s, and clear and switched off at 2.1 s. Tests that
// need a clear screen therefore run 2.5 s first.
TEST_F(HudFixture, TheMatchStartsBlackAndClearsAfterTheSetUpDelay) {
  EXPECT_TRUE(fadeShown());
  EXPECT_FLOAT_EQ(fadeAlpha(), 1.0f);
  run(0.9);
  EXPECT_FLOAT_EQ(fadeAlpha(), 1.0f);
  run(0.6);
  EXPECT_GT(fadeAlpha(), 0.0f);
  EXPECT_LT(fadeAlpha(), 1.0f);
  run(0.6);
  EXPECT_FLOAT_EQ(fadeAlpha(), 0.0f);
  EXPECT_FALSE(fadeShown());
}

// The set-up fade has left the screen black, yet the new fade starts from 0 at once. Opacity rises
// by about 0.017 a frame, so the tolerance of 0.02 allows for one frame either way.
TEST_F(HudFixture, FadeInReachesBlackInOneSecond) {
  hud().FinalFade(true, false, 1.0f);
  EXPECT_FLOAT_EQ(fadeAlpha(), 0.0f);
  run(0.5);
  EXPECT_NEAR(fadeAlpha(), 0.5f, 0.02f);
  run(0.55);
  EXPECT_FLOAT_EQ(fadeAlpha(), 1.0f);
  EXPECT_TRUE(fadeShown());
}

TEST_F(HudFixture, LeavingLoadsTheMainMenuOnlyOnceTheScreenIsBlack) {
  // Gets one entry for each load of the main menu, so its size counts the loads.
  std::vector<float> alphaAtLoad;
  world_.registerScene(data().MainMenuScene, [&](engine::World&) {});
  // The subscription is held in a local so that it lasts until the checks at the end.
  engine::Subscription loaded = world_.onSceneLoaded([&](const std::string& name) {
    if (name == data().MainMenuScene) alphaAtLoad.push_back(1.0f);
  });
  hud().FinalFade(true, true, 1.0f);
  // At 0.9 s of a one-second fade the screen is not yet black, so nothing may have loaded.
  run(0.9);
  EXPECT_TRUE(alphaAtLoad.empty());
  EXPECT_LT(fadeAlpha(), 1.0f);
  // A later fade from black (a respawn) does not turn the way back.
  hud().FinalFade(false, false, 0.0f);
  // Takes the total to 1.4 s, past the end of the leaving fade. Exactly one load shows that the
  // second call neither cancelled nor repeated it.
  run(0.5);
  EXPECT_EQ(alphaAtLoad.size(), 1u);
  EXPECT_EQ(world_.activeSceneName(), data().MainMenuScene);
}

TEST_F(HudFixture, FadeFromBlackWaitsItsDelayThenClears) {
  run(2.5);  // past the set-up fade
  hud().FinalFade(false, false, 1.0f);
  // The third argument is the delay here: black still holds at 0.95 s, and by 2.15 s the screen is
  // clear.
  run(0.95);
  EXPECT_FLOAT_EQ(fadeAlpha(), 1.0f);
  run(1.2);
  EXPECT_FLOAT_EQ(fadeAlpha(), 0.0f);
  EXPECT_FALSE(fadeShown());
}

TEST_F(HudFixture, FadeAfterTheMatchFinishedOnlyClearsTheBlack) {
  run(2.5);
  // The controller finds the finished match through this component. The same call without it ends
  // in black, as in the fade-in test above.
  world_.createObject("RoomMenu")->addComponent<MatchFinishStub>();
  hud().FinalFade(true, false, 1.0f);
  run(1.5);
  EXPECT_FLOAT_EQ(fadeAlpha(), 0.0f);
}

TEST_F(HudFixture, RoundEndStopsTheCountdownAndTheFadeAndShowsTheScoreboard) {
  run(2.5);
  // Switched off first, so finding it active at the end can only come from the round ending.
  hud().ScoreboardUI->setActive(false);
  hud().OnKillCam(true, "Bob", 1);
  hud().FinalFade(true, false, 1.0f);
  run(0.5);
  ks_EventHandler::OnRoundEndEvent();
  // Two seconds would bring at least one new label if the countdown still ran, so an unchanged
  // text shows it has stopped.
  const std::string frozen = hud().RespawnCountText->text;
  run(2.0);
  EXPECT_EQ(hud().RespawnCountText->text, frozen);
  EXPECT_FLOAT_EQ(fadeAlpha(), 0.0f);
  EXPECT_TRUE(hud().ScoreboardUI->activeSelf());
}

// Only lines given to AddLeftNotifier are upper-cased; the health line from the pick-up event
// keeps its own spelling. Both arrive together and expire together.
TEST_F(HudFixture, LeftNotifierLinesAreUpperCasedAndExpireAfterSevenSeconds) {
  hud().AddLeftNotifier("+30 Rifle Bullets");
  ks_EventHandler::PickUpEvent(25);
  step();
  EXPECT_EQ(LeftLines(hud()), (std::vector<std::string>{"+30 RIFLE BULLETS", "+25 Health"}));
  // With the single step above, about 6.82 s have passed here and 7.12 s after the next run, on
  // either side of the seven-second limit.
  run(6.8);
  EXPECT_EQ(LeftLines(hud()).size(), 2u);
  run(0.3);
  EXPECT_TRUE(LeftLines(hud()).empty());
}

// The controller only passes these values on, so they are read from the player panel. The size
// tags stay in the stored text.
TEST_F(HudFixture, WeaponAndHealthReadOutsGoToThePlayerPanel) {
  hud().FireTypeText("AUTO");
  EXPECT_EQ(bank().FireTypeText->text, "AUTO");
  hud().SetHealth("85<size=12>/100</size>", 0.85f, Color{1.0f, 0.5f, 0.0f, 1.0f});
  EXPECT_EQ(bank().HealthText->text, "85<size=12>/100</size>");
  EXPECT_FLOAT_EQ(bank().HealthBar->fillAmount(), 0.85f);
  EXPECT_EQ(bank().HealthBar->color(), (ui::Color{1.0f, 0.5f, 0.0f, 1.0f}));
}

// Walks through the pages in one go, each check starting from the state the last call left: the
// full menu, options alone, closed, then the scoreboard shown and hidden.
TEST_F(HudFixture, MenuPagesMoveTheState) {
  using State = ks_UIReferences::RoomMenuState;
  EXPECT_EQ(hud().State, State::Init);
  hud().ShowMenu(true);
  EXPECT_EQ(hud().State, State::Full);
  EXPECT_TRUE(hud().ScoreboardUI->activeSelf());
  hud().ActiveOptions();
  EXPECT_TRUE(hud().isOnlyMenuActive());
  EXPECT_TRUE(hud().OptionsUI->activeSelf());
  EXPECT_FALSE(hud().ScoreboardUI->activeSelf());
  hud().Resume();
  EXPECT_FALSE(hud().isMenuActive());
  EXPECT_FALSE(hud().OptionsUI->activeSelf());
  hud().ShowScoreboard(true);
  EXPECT_TRUE(hud().isScoreboardActive());
  hud().ShowScoreboard(false);
  EXPECT_FALSE(hud().isMenuActive());
}

// A press must reach the room menu, the saved class and the buttons alike.
TEST_F(HudFixture, ClassButtonsMapToClassesAndMarkTheChosenOne) {
  Ref<RoomMenuStub> menu = world_.createObject("RoomMenu")->addComponent<RoomMenuStub>();
  struct Case {
    int button;
    PlayerClass chosen;
  };
  for (const Case& c : {Case{0, PlayerClass::Assault}, Case{1, PlayerClass::Engineer},
                        Case{2, PlayerClass::Recon}, Case{3, PlayerClass::Support}}) {
    hud().ClassButtons[static_cast<std::size_t>(c.button)]->press();
    ASSERT_FALSE(menu->classes.empty());
    EXPECT_EQ(menu->classes.back(), c.chosen) << c.button;
    EXPECT_EQ(PlayerProperties::GetSavePlayerClass(), c.chosen);
    // The chosen class's button is the only one that cannot be pressed. The class value is
    // compared with the button index, so the enum order has to match the button order.
    for (std::size_t i = 0; i < hud().ClassButtons.size(); ++i)
      EXPECT_EQ(hud().ClassButtons[i]->interactable,
                static_cast<int>(i) != static_cast<int>(c.chosen));
  }
  // Any other index keeps the current class.
  hud().ChangeClass(7);
  EXPECT_EQ(menu->classes.back(), PlayerClass::Support);
}

// One press must do everything: report the team, set inTeam, and close both the team and the class
// choice.
TEST_F(HudFixture, JoiningATeamClosesTheChoiceAndTellsTheRoomMenu) {
  Ref<RoomMenuStub> menu = world_.createObject("RoomMenu")->addComponent<RoomMenuStub>();
  EXPECT_TRUE(hud().JoinBusttons->activeSelf());
  // Offline the room reads as free-for-all: only its join button is up.
  EXPECT_FALSE(hud().TDMJoinButton[1]->activeSelf());
  hud().FFAJoinButton->getComponent<ui::Button>()->press();
  EXPECT_EQ(menu->joined, (std::vector<Team>{Team::All}));
  EXPECT_TRUE(hud().inTeam);
  EXPECT_FALSE(hud().JoinBusttons->activeSelf());
  EXPECT_FALSE(hud().ClassButtonUI->activeSelf());
  EXPECT_FALSE(hud().isMenuActive());
}

// The winner's name is upper-cased with WINS added, and the round style picks the heading above
// it.
TEST_F(HudFixture, RoundResultsShowAndResetReturnsToTeamChoice) {
  hud().JoinTeam(1);
  hud().SetFinalText(RoundStyle::OneMacht, "Delta");
  hud().SetCountDown(7);
  EXPECT_TRUE(hud().FinalUI->activeSelf());
  EXPECT_EQ(hud().FinalUIText->text, "Match over");
  EXPECT_EQ(hud().FinalWinnerText->text, "DELTA WINS");
  EXPECT_EQ(hud().FinalCountText->text, "7");
  hud().SetFinalText(RoundStyle::Rounds, "No One");
  EXPECT_EQ(hud().FinalUIText->text, "Round over");
  // Disabled by hand so that the last check proves ResetRound makes the button usable again.
  hud().TDMJoinButton[0]->getComponent<ui::Button>()->interactable = false;
  hud().ResetRound();
  EXPECT_FALSE(hud().FinalUI->activeSelf());
  EXPECT_FALSE(hud().inTeam);
  EXPECT_TRUE(hud().JoinBusttons->activeSelf());
  EXPECT_TRUE(hud().TDMJoinButton[0]->getComponent<ui::Button>()->interactable);
}

TEST_F(HudFixture, AfkWarningShowsSecondsWithTwoDecimals) {
  hud().SetAFKCount(9.5f);
  EXPECT_TRUE(hud().AFKText->gameObject().activeSelf());
  EXPECT_EQ(hud().AFKText->text, "You seem to be away. Removed in 9.50 s");
}

// Passing false only opens the question; the room is not left until it is confirmed.
TEST_F(HudFixture, LeavingAsksFirstAndCancelCloses) {
  hud().LeftRoom(false);
  EXPECT_TRUE(hud().LeaveComfirmUI->activeSelf());
  hud().CancelLeave();
  EXPECT_FALSE(hud().LeaveComfirmUI->activeSelf());
}

// A controller without any canvas pieces, room menu or game objects around.
TEST(HudController, EveryOperationSkipsMissingPiecesWithoutError) {
  engine::World world(engine::WorldOptions{"bare"});
  engine::World::Scope scope(world);
  engine::LogCapture log;
  // No HUD is built in this world, so the controller's references to panels, texts and buttons are
  // empty.
  Ref<ks_UIReferences> hud = world.createObject("Hud")->addComponent<ks_UIReferences>();
  hud->OnSpawnCount(2);
  hud->OnKillCam(true, "Bob", 2);
  hud->SetHealth("50<size=12>/100</size>", 0.5f, Color::red());
  hud->FinalFade(true, false, 1.0f);
  hud->SetWaitingPlayersText("x", true);
  hud->ShowCrosshair(true);
  hud->AddLeftNotifier("+1 Grenade");
  hud->FireTypeText("SEMI");
  hud->ShowMenu(true);
  hud->ActiveOptions();
  hud->Resume();
  hud->JoinTeam(1);
  hud->ActiveChangeTeam();
  hud->AutoTeam(false);
  hud->SpectatorMode(true);
  hud->ChangeClass(2);
  hud->SetFinalText(RoundStyle::Rounds, "Recon");
  hud->SetCountDown(3);
  hud->ResetRound();
  hud->SetAFKCount(3.0f);
  hud->SetPickUp(true, 0, {}, false);
  hud->OnPickUpClicked();
  hud->OpenScoreboardPopUp(true, 2);
  hud->LeftRoom(true);
  hud->Suicide();
  ks_EventHandler::PlayerLocalDeathEvent();
  ks_EventHandler::PlayerLocalSpawnEvent();
  ks_EventHandler::OnRoundEndEvent();
  // Ten seconds of frames let the fades and timed work started above run on without their pieces,
  // so a late failure is logged before the counts are read.
  for (int i = 0; i < 600; ++i) world.step(1.0 / 60.0);
  EXPECT_EQ(log.count(engine::LogLevel::Warning), 0u);
  EXPECT_EQ(log.count(engine::LogLevel::Error), 0u);
}

TEST_F(HudFixture, ANewFadeStopsTheRunningOne) {
  run(2.5);
  hud().FinalFade(true, false, 1.0f);
  run(0.5);
  // Makes sure there is visible black when the second fade takes over; from 0 the loop below would
  // pass without testing anything.
  ASSERT_GT(fadeAlpha(), 0.3f);
  // A respawn clears the black while the death's fade-in still runs: the
  // black only ever lightens from there.
  hud().FinalFade(false, false, 0.0f);
  float last = fadeAlpha();
  // The opacity may hold or fall but not rise, because a rise would mean the first fade is still
  // writing to it. 90 frames are 1.5 s, long enough to reach 0.
  for (int i = 0; i < 90; ++i) {
    step();
    EXPECT_LE(fadeAlpha(), last) << "the first fade went on at frame " << i;
    last = fadeAlpha();
  }
  EXPECT_FLOAT_EQ(fadeAlpha(), 0.0f);
  EXPECT_FALSE(fadeShown());
}

}  // namespace
}  // namespace zorn::game::testing
