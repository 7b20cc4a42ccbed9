// The HUD in a room over the loopback relay, fed by the real match manager,
// damage manager and body of the assembled player.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/config/TextFormat.h"
#include "game/hud/HudLayout.h"
#include "game/hud/HudParts.h"
#include "game/match/ks_NexoGame.h"
#include "game/match/ks_RoomMenu.h"
#include "game/match/ks_RoundTime.h"
#include "platform/engine/input.h"
#include "platform/ui/ui.h"
#include "tests/game/player/damage_fixture.h"

namespace zorn::game::testing {
namespace {

struct ScoreboardStub : engine::Component, IScoreboard {
  int refreshes = 0;
  std::vector<std::string> removed;
  void UpdateScoreboard() override { ++refreshes; }
  void RemovePlayer(const net::Player& player) override { removed.push_back(player.nickName); }
};

class HudMatchTest : public DamageFixture {
 protected:
  // Swaps the fixture's recording HUD for the real one on that client.
  HudLayout buildHud(DamagePeer& peer) {
    World::Scope scope(*peer.world);
    peer.world->destroy(peer.hud);
    Ref<ui::Canvas> canvas = ui::createCanvas(*peer.world, "Hud");
    HudLayout layout = BuildHud(*canvas);
    // Spawns go straight to the default character, as without a selector.
    peer.world->destroy(layout.Selector);
    run(0.05);
    return layout;
  }
};

TEST_F(HudMatchTest, HealthPanelFollowsTheLocalPlayersHealthOnlyOnItsOwnClient) {
  DamagePeer& a = join("A");
  DamagePeer& b = join("B");
  HudLayout hudA = buildHud(a);
  HudLayout hudB = buildHud(b);
  spawnAll({{&a, Team::Delta}, {&b, Team::Recon}});
  run(1.2);
  EXPECT_EQ(hudA.PlayerUI->HealthText->text, "100<size=12>/100</size>");

  hit(b, a, 35.0f);
  run(0.5);
  ks_PlayerDamageManager* own = damageOf(a, a);
  ASSERT_NE(own, nullptr);
  ASSERT_FLOAT_EQ(own->health, 65.0f);
  EXPECT_EQ(hudA.PlayerUI->HealthText->text, "65<size=12>/100</size>");
  EXPECT_FLOAT_EQ(hudA.PlayerUI->HealthBar->fillAmount(), 0.65f);
  EXPECT_EQ(hudA.PlayerUI->HealthBar->color(), own->CurColor);
  // B's panel shows B's own health, not its copy of A.
  EXPECT_EQ(hudB.PlayerUI->HealthText->text, "100<size=12>/100</size>");
}

TEST_F(HudMatchTest, SpawnProtectionCountsTwoOneZeroAfterASpawn) {
  DamagePeer& a = join("A");
  DamagePeer& b = join("B");
  HudLayout hud = buildHud(a);
  spawnAll({{&a, Team::Delta}, {&b, Team::Recon}}, false);
  std::vector<std::string> seen;
  std::vector<bool> shown;
  for (int frame = 0; frame < 300; ++frame) {
    run(1.0 / 60.0);
    const std::string& text = hud.Controller->SpawnProtectionText->text;
    if (!text.empty() && (seen.empty() || seen.back() != text)) {
      seen.push_back(text);
      shown.push_back(hud.Controller->SpawnProtectionText->gameObject().activeSelf());
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"SPAWN PROTECTION 2", "SPAWN PROTECTION 1",
                                            "SPAWN PROTECTION 0"}));
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
}

TEST_F(HudMatchTest, DeathShowsTheKillCameraPanelAndTheRespawnHidesItAgain) {
  DamagePeer& a = join("A");
  DamagePeer& b = join("B");
  HudLayout hud = buildHud(a);
  spawnAll({{&a, Team::Delta}, {&b, Team::Recon}});
  hit(b, a, 110.0f, 6);
  run(0.5);
  EXPECT_TRUE(hud.Controller->KillCamUI->activeSelf());
  EXPECT_EQ(hud.Controller->RespawnCountText->text.rfind("Respawn in ", 0), 0u);

  // Black before the respawn, clear again once the new player is up.
  run(4.2);
  EXPECT_TRUE(hud.Controller->FinalFadeAlpha->gameObject().activeSelf());
  EXPECT_GT(hud.Controller->FinalFadeAlpha->alpha(), 0.9f);
  run(1.5);
  EXPECT_FALSE(hud.Controller->KillCamUI->activeSelf());
  EXPECT_TRUE(a.gm().OurPlayer);
  run(1.5);
  EXPECT_FLOAT_EQ(hud.Controller->FinalFadeAlpha->alpha(), 0.0f);
}

TEST_F(HudMatchTest, WaitingLineComesFromTheMatchManager) {
  DamagePeer& a = join("A");
  HudLayout hud = buildHud(a);
  {
    World::Scope scope(*a.world);
    a.gm().WaitingPlayersAmount = 2;
    a.gm().SetGameState(MatchState::Waiting);
    a.gm().CheckPlayersInMatch();
  }
  run(0.1);
  EXPECT_EQ(hud.Controller->WaitingPlayersText->plainText(), "WAITING FOR PLAYERS 1 OF 2");
  EXPECT_TRUE(hud.Controller->WaitingPlayersText->transform().parent()->gameObject().activeSelf());
}

TEST_F(HudMatchTest, RoomFactsAreReadAtCreation) {
  DamagePeer& a = join("A", {{"GameMode", "TDM"}, {"RoomMaxKills", 30}});
  HudLayout hud = buildHud(a);
  EXPECT_EQ(hud.Controller->RoomNameText->text, ToUpperText(roomName()));
  EXPECT_EQ(hud.Controller->GameModeText->text, "TEAM DEATH MATCH");
  EXPECT_EQ(hud.Controller->MaxKillsText->text, "30 Kills");
  EXPECT_EQ(hud.Controller->Team1NameText->text, "DELTA");
  ASSERT_FALSE(hud.Controller->Team1UI.empty());
  World::Scope scope(*a.world);
  const Color team1 = ks_GameData::Instance()->Team1Color;
  EXPECT_EQ(hud.Controller->Team1UI[0]->color(), team1);
  hud.Controller->Team2UI.push_back({});  // a missing entry is passed over
  hud.Controller->GetRoomInfo();
  // Two teams: both join buttons, the two-team table.
  EXPECT_TRUE(hud.Controller->TDMJoinButton[0]->activeSelf());
  EXPECT_FALSE(hud.Controller->FFAJoinButton->activeSelf());
  EXPECT_TRUE(hud.Controller->TDMScoreboardsRoot->activeSelf());
  EXPECT_FALSE(hud.Controller->FFAScoreboardRoot->activeSelf());
}

// The button is offered exactly while one more change would be taken (the
// room menu refuses a change past MaxChangeTeamTimes), and joining again
// after a new round reset the teams is no change.
TEST_F(HudMatchTest, ChangeTeamButtonOffersOnlyTheChangesThatAreTaken) {
  DamagePeer& a = join("A");
  HudLayout hud = buildHud(a);
  World::Scope scope(*a.world);
  EXPECT_EQ(ks_UIReferences::Instance(), hud.Controller);
  ks_GameData& data = *ks_GameData::Instance();
  data.CanChangeTeam = true;
  data.MaxChangeTeamTimes = 2;
  ks_UIReferences& ui = *hud.Controller;
  ui.JoinTeam(1);  // the first choice is no change
  EXPECT_EQ(ui.ChangeTeamTimes, 0);
  EXPECT_TRUE(ui.ChangeTeamButton->activeSelf());
  a.gm().EnterInGamePlay = true;
  // A new round: everyone chooses again.
  ui.ResetRound();
  ui.JoinTeam(2);
  EXPECT_EQ(ui.ChangeTeamTimes, 0);
  ui.ActiveChangeTeam();
  EXPECT_TRUE(ui.JoinBusttons->activeSelf());
  EXPECT_FALSE(ui.ChangeTeamButton->activeSelf());
  ui.JoinTeam(1);
  EXPECT_EQ(ui.ChangeTeamTimes, 1);
  EXPECT_TRUE(ui.ChangeTeamButton->activeSelf());
  ui.ActiveChangeTeam();
  ui.JoinTeam(2);
  EXPECT_EQ(ui.ChangeTeamTimes, 2);
  EXPECT_FALSE(ui.ChangeTeamButton->activeSelf());
  ui.ShowMenu(true);
  EXPECT_FALSE(ui.ChangeTeamButton->activeSelf());
}

// The room menu on the match object finds the HUD at its start and drives it.
TEST_F(HudMatchTest, TheRoomMenusPauseKeyOpensAndClosesTheHudMenu) {
  DamagePeer& a = join("A");
  DamagePeer& b = join("B");
  HudLayout hud = buildHud(a);
  Ref<ks_RoomMenu> menu;
  {
    World::Scope scope(*a.world);
    menu = a.manager->gameObject().addComponent<ks_RoomMenu>();
  }
  run(0.1);
  // Before the first spawn the player panel is down.
  EXPECT_FALSE(hud.PlayerUI->PlayerUICanvas->activeSelf());
  // A joins on the HUD's button, which the room menu turns into a spawn.
  {
    World::Scope scope(*a.world);
    hud.Controller->TDMJoinButton[0]->getComponent<ui::Button>()->press();
  }
  spawnAll({{&b, Team::Recon}});
  ASSERT_TRUE(a.gm().EnterInGamePlay);
  EXPECT_TRUE(hud.PlayerUI->PlayerUICanvas->activeSelf());
  EXPECT_FALSE(hud.Controller->isMenuActive());

  engine::InputState& input = a.world->local<engine::InputState>();
  input.pressKey(engine::KeyCode::Escape);
  run(1.0 / 60.0);
  input.releaseKey(engine::KeyCode::Escape);
  run(0.1);
  EXPECT_EQ(hud.Controller->State, ks_UIReferences::RoomMenuState::Full);
  EXPECT_TRUE(hud.Controller->ScoreboardUI->activeSelf());
  EXPECT_TRUE(hud.Controller->SuicideButton->activeSelf());  // the room menu says playing

  input.pressKey(engine::KeyCode::Escape);
  run(1.0 / 60.0);
  input.releaseKey(engine::KeyCode::Escape);
  run(0.1);
  EXPECT_FALSE(hud.Controller->isMenuActive());
  EXPECT_FALSE(hud.Controller->ScoreboardUI->activeSelf());

  // Once the match is over a respawn fade only clears the black.
  menu->isFinish = true;
  hud.Controller->FinalFade(true, false, 1.0f);
  run(1.5);
  EXPECT_FLOAT_EQ(hud.Controller->FinalFadeAlpha->alpha(), 0.0f);
}

// The round timer on the match object runs the clock, the final panel and
// its countdown on the HUD.
TEST_F(HudMatchTest, TheRoundTimerDrivesTheClockAndTheFinalPanel) {
  DamagePeer& a = join("A", {{"GameMode", "TDM"}, {"TimeRoom", 600}});
  HudLayout hud = buildHud(a);
  Ref<ks_RoundTime> timer;
  {
    World::Scope scope(*a.world);
    timer = a.manager->gameObject().addComponent<ks_RoundTime>();
  }
  run(0.2);
  a.client().setRoomProperties({{"TimeRoom", 3}});
  run(0.2);
  {
    World::Scope scope(*a.world);
    timer->Init();  // as the match manager does once the round may start
    timer->RestartTime();
  }
  run(1.0);
  EXPECT_EQ(hud.PlayerUI->TimeText->text.rfind("00:0", 0), 0u) << hud.PlayerUI->TimeText->text;
  // The timer ends no round in the scene's first seconds.
  ASSERT_TRUE(runUntil(20.0, [&] { return timer->isFinish; }));
  run(0.3);
  EXPECT_TRUE(hud.Controller->FinalUI->activeSelf());
  EXPECT_EQ(hud.Controller->FinalUIText->text, "Round over");
  EXPECT_EQ(hud.Controller->FinalWinnerText->text, "NO ONE WINS");
  EXPECT_FALSE(hud.Controller->FinalCountText->text.empty());
  EXPECT_TRUE(hud.Controller->ScoreboardUI->activeSelf());
}

TEST(HudRoomFacts, PlayerCountLabelSplitsTheRoom) {
  struct Case {
    bool oneTeam;
    int maxPlayers;
    const char* text;
  };
  for (const Case& c :
       {Case{false, 8, "4 VS 4"}, Case{true, 8, "1 VS 7"}, Case{false, 7, "3 VS 3"}})
    EXPECT_EQ(ks_UIReferences::MaxPlayersText(c.oneTeam, c.maxPlayers), c.text);
}

TEST_F(HudMatchTest, ScoreboardRefreshesOnPropertyChangesAndDropsLeavers) {
  DamagePeer& a = join("A");
  DamagePeer& b = join("B");
  HudLayout hud = buildHud(a);
  Ref<ScoreboardStub> board;
  {
    World::Scope scope(*a.world);
    board = a.world->createObject("Scoreboard")->addComponent<ScoreboardStub>();
    hud.Controller->ShowScoreboard(false);  // no timed refresh
  }
  {
    World::Scope scope(*b.world);
    PlayerProperties::PostKill(b.player(), 1);
  }
  run(0.3);
  EXPECT_GE(board->refreshes, 1);
  b.client().leaveRoom();
  run(0.5);
  EXPECT_EQ(board->removed, (std::vector<std::string>{"B"}));
}

// The harness's round trip is about 60 ms.
TEST_F(HudMatchTest, PingAboveTheRoomLimitLeavesElevenSecondsAfterTheFirstBadCheck) {
  DamagePeer& a = join("A", {{"GameMode", "TDM"}, {"MaxPing", 20}});
  Ref<ks_NexoGame> session = ks_NexoGame::Ensure(*a.world);
  HudLayout hud = buildHud(a);
  EXPECT_EQ(hud.Controller->MaxRoomPing, 20);
  run(5.2);
  EXPECT_TRUE(hud.Controller->PingUI->activeSelf());
  run(10.6);  // 15.8 s: the checks at 10 s and 15 s found it high too
  EXPECT_TRUE(a.client().inRoom());
  EXPECT_FALSE(session->hasPingKick);
  run(0.6);
  EXPECT_TRUE(session->hasPingKick);
  EXPECT_FALSE(a.client().inRoom());
}

TEST_F(HudMatchTest, PingBackUnderTheLimitCancelsTheKick) {
  DamagePeer& a = join("A", {{"GameMode", "TDM"}, {"MaxPing", 20}});
  HudLayout hud = buildHud(a);
  run(5.2);
  EXPECT_TRUE(hud.Controller->PingUI->activeSelf());
  hud.Controller->MaxRoomPing = 5000;  // as if the ping had dropped
  run(5.0);
  EXPECT_FALSE(hud.Controller->PingUI->activeSelf());
  run(8.0);
  EXPECT_TRUE(a.client().inRoom());
}

}  // namespace
}  // namespace zorn::game::testing
