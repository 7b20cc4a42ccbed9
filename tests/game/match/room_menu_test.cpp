// The room menu and room settings over the loopback relay: the kill limit in
// every mode, automatic teams, team changes, class changes, suicide and leaving.

#include <gtest/gtest.h>

#include "game/config/PropertiesKeys.h"
#include "platform/engine/log.h"
#include "tests/game/match/room_fixture.h"

namespace zorn::game::testing {
namespace {

net::Hashtable Room(GameMode mode, int maxKills, bool autoTeam = false) {
  return {{"GameMode", std::string(GameModeName(mode))},
          {"RoomMaxKills", maxKills},
          {"AutoTeam", autoTeam},
          {"GamePerRounds", 1},
          {"TimeRoom", 600}};
}

class RoomMenuTest : public RoomFixture {
 protected:
  // Ann in Delta with two kills, Bob in Recon with one.
  void TwoTeamsScoring(GameMode mode) {
    RoomPeer& a = join("Ann", Room(mode, 10));
    RoomPeer& b = join("Bob", Room(mode, 10));
    a.in([&] { return a.menu->JoinTeam(1), 0; });
    b.in([&] { return b.menu->JoinTeam(2), 0; });
    run(0.3);
    creditKill(a, mode);
    creditKill(a, mode);
    creditKill(b, mode);
    run(0.5);
  }
};

// The limit must end the round in every mode, on every client, with the
// killer's side as the winner; one kill short it must not. (CTF scores by
// captures; FFA and DM kills never move the team scores.)
class KillLimitTest : public RoomFixture, public ::testing::WithParamInterface<GameMode> {};

TEST_P(KillLimitTest, EndsTheRoundWithTheRightWinner) {
  const GameMode mode = GetParam();
  const bool ffa = mode == GameMode::FFA;
  auto score = [&](RoomPeer& peer) {
    mode == GameMode::CTF ? creditCapture(peer) : creditKill(peer, mode);
  };
  RoomPeer& a = join("Ann", Room(mode, 3));
  RoomPeer& b = join("Bob", Room(mode, 3));
  a.in([&] { return a.menu->JoinTeam(ffa ? 0 : 2), 0; });
  b.in([&] { return b.menu->JoinTeam(ffa ? 0 : 1), 0; });
  run(0.5);
  EXPECT_EQ(a.timer->m_RoundStyle, RoundStyle::OneMacht);
  score(b);
  score(a);
  score(a);
  run(0.5);
  EXPECT_EQ(a.parts->finishes, 0);
  EXPECT_EQ(b.parts->finishes, 0);
  score(a);
  run(0.5);
  for (RoomPeer* peer : {&a, &b}) {
    SCOPED_TRACE(peer->nickname);
    EXPECT_GE(peer->parts->finishes, 1);
    EXPECT_TRUE(peer->timer->isFinish);
    EXPECT_TRUE(peer->menu->isFinish);
    EXPECT_EQ(peer->in([&] { return peer->settings->GetWinnerName(); }), ffa ? "Ann" : "Recon");
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, KillLimitTest, ::testing::ValuesIn(kAllGameModes),
                         [](const auto& p) { return std::string(GameModeName(p.param)); });

TEST_F(RoomMenuTest, NoKillLimitBelowOne) {
  RoomPeer& a = join("Ann", Room(GameMode::FFA, 0));
  a.in([&] { return a.menu->JoinTeam(0), 0; });
  for (int i = 0; i < 5; ++i) creditKill(a, GameMode::FFA);
  run(0.5);
  EXPECT_EQ(a.parts->finishes, 0);
}

TEST_F(RoomMenuTest, TeamWinnerOnATieIsNoOne) {
  RoomPeer& a = join("Ann", Room(GameMode::TDM, 10));
  RoomPeer& b = join("Bob", Room(GameMode::TDM, 10));
  a.in([&] { return a.menu->JoinTeam(1), 0; });
  b.in([&] { return b.menu->JoinTeam(2), 0; });
  run(0.3);
  creditKill(a, GameMode::TDM);
  creditKill(b, GameMode::TDM);
  run(0.5);
  EXPECT_EQ(a.in([&] { return a.settings->GetWinnerName(); }), "No One");
}

// Nobody is placed in the first 3 s; then each joiner goes to the smaller
// team, a tie to Delta, and the kill feed says so.
TEST_F(RoomMenuTest, AutoTeamBalancesJoinersAfterThreeSeconds) {
  RoomPeer& a = join("Ann", Room(GameMode::TDM, 10, true));
  run(2.0);
  EXPECT_EQ(a.team(), Team::None);
  EXPECT_FALSE(a.menu->isPlaying);
  run(1.2);
  EXPECT_EQ(a.team(), Team::Delta);
  EXPECT_TRUE(a.menu->isPlaying);
  ASSERT_FALSE(a.parts->notices.empty());
  EXPECT_EQ(a.parts->notices.back().team, "Delta");
  EXPECT_EQ(a.parts->notices.back().gunId, 777);
  EXPECT_EQ(a.parts->notices.back().marker, 30);
  EXPECT_FALSE(a.parts->autoTeamPanel.back());

  RoomPeer& b = join("Bob", Room(GameMode::TDM, 10, true));
  run(3.5);
  EXPECT_EQ(b.team(), Team::Recon);
  RoomPeer& c = join("Cid", Room(GameMode::TDM, 10, true));
  run(3.5);
  EXPECT_EQ(c.team(), Team::Delta);
  RoomPeer& d = join("Dan", Room(GameMode::TDM, 10, true));
  run(3.5);
  EXPECT_EQ(d.team(), Team::Recon);
  // Only once per scene, however long it runs.
  const std::size_t notices = d.parts->notices.size();
  run(4.0);
  EXPECT_EQ(d.parts->notices.size(), notices);
  EXPECT_TRUE(d.gm().OurPlayer);
}

// Players who ask at the same moment see nobody in a team yet; the split
// must come out even all the same.
TEST_F(RoomMenuTest, AutoTeamSplitsPlayersWhoAskAtTheSameMoment) {
  std::vector<RoomPeer*> peers;
  for (const char* name : {"Ann", "Bob", "Cid", "Dan", "Eve"})
    peers.push_back(&join(name, Room(GameMode::TDM, 10)));
  run(0.5);
  for (RoomPeer* peer : peers) {
    peer->in([&] {
      peer->menu->CanSpawn = true;
      peer->menu->AutoTeam();
      return 0;
    });
  }
  run(1.0);
  const std::vector<Team> expected{Team::Delta, Team::Recon, Team::Delta, Team::Recon, Team::Delta};
  for (std::size_t i = 0; i < peers.size(); ++i)
    EXPECT_EQ(peers[i]->team(), expected[i]) << peers[i]->nickname;
}

// Every round resets the teams: the assignment runs again each round and
// comes out even again.
TEST_F(RoomMenuTest, AutoTeamHandsOutTeamsAgainEveryRound) {
  const net::Hashtable room{{"GameMode", "TDM"},
                            {"RoomMaxKills", 0},
                            {"AutoTeam", true},
                            {"GamePerRounds", 0},
                            {"TimeRoom", 600}};
  std::vector<RoomPeer*> peers;
  for (const char* name : {"Ann", "Bob", "Cid", "Dan"}) peers.push_back(&join(name, room));
  // Short rounds once everyone is in (the last 30 s of a round close the room).
  RoomPeer& master = *peers[0];
  master.client().setRoomProperties({{"TimeRoom", 12}});
  master.in([&] { return master.timer->RestartTime(), 0; });
  auto split = [&] {
    int delta = 0;
    int recon = 0;
    for (RoomPeer* peer : peers) {
      delta += peer->team() == Team::Delta;
      recon += peer->team() == Team::Recon;
    }
    return std::make_pair(delta, recon);
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(runUntil(30.0, [&] { return split() == std::make_pair(2, 2); }));
    for (RoomPeer* peer : peers) {
      EXPECT_TRUE(peer->gm().OurPlayer) << peer->nickname;
      EXPECT_TRUE(peer->menu->isPlaying) << peer->nickname;
    }
    ASSERT_TRUE(runUntil(20.0, [&] { return peers[0]->timer->isFinish; }));
    ASSERT_TRUE(runUntil(12.0, [&] { return !peers[0]->timer->isFinish; }));
  }
}

TEST_F(RoomMenuTest, AutoTeamInTheOneTeamModeJoinsAtOnceNamingDelta) {
  RoomPeer& a = join("Ann", Room(GameMode::FFA, 10, true));
  EXPECT_EQ(a.team(), Team::All);
  ASSERT_FALSE(a.parts->notices.empty());
  EXPECT_EQ(a.parts->notices.front().who, "Ann");
  EXPECT_EQ(a.parts->notices.front().team, "Delta");
}

// Joining once is free; after that, MaxChangeTeamTimes changes and no more.
TEST_F(RoomMenuTest, TeamChangesStopAtTheGameDataLimit) {
  RoomPeer& a = join("Ann", Room(GameMode::TDM, 10),
                     {.hud = true, .data = [](ks_GameData& d) { d.MaxChangeTeamTimes = 2; }});
  engine::LogCapture log;
  a.in([&] { return a.menu->JoinTeam(1), 0; });
  run(0.2);
  EXPECT_EQ(a.team(), Team::Delta);
  for (int id : {2, 1}) {
    EXPECT_TRUE(a.menu->CanChangeTeam());
    a.in([&] { return a.menu->JoinTeam(id), 0; });
    run(0.2);
    EXPECT_EQ(a.team(), id == 1 ? Team::Delta : Team::Recon);
  }
  EXPECT_FALSE(a.menu->CanChangeTeam());
  a.in([&] { return a.menu->JoinTeam(2), 0; });
  run(0.2);
  EXPECT_EQ(a.team(), Team::Delta);
  EXPECT_TRUE(log.contains("Team change refused"));
  // A new round takes the team away: joining again is not a change.
  a.in([&] { return a.settings->ResetRoom(), 0; });
  run(0.2);
  EXPECT_EQ(a.team(), Team::None);
  a.in([&] { return a.menu->JoinTeam(2), 0; });
  run(0.2);
  EXPECT_EQ(a.team(), Team::Recon);
}

// The class picked during play is kept and stored, and the weapons read it
// only when the player spawns again.
TEST_F(RoomMenuTest, ClassChangeTakesEffectAtTheNextSpawn) {
  RoomPeer& a = join("Ann", Room(GameMode::TDM, 10));
  a.in([&] { return a.menu->JoinTeam(1), 0; });
  a.menu->isPlaying = true;
  run(0.2);
  ASSERT_TRUE(a.gm().OurPlayer);
  EXPECT_EQ(a.gm().OurPlayer->getComponent<ClassReader>()->spawnedAs, PlayerClass::Assault);

  a.world->local<engine::InputState>().pressKey(engine::KeyCode::M);
  run(0.05);
  a.world->local<engine::InputState>().releaseKey(engine::KeyCode::M);
  EXPECT_TRUE(a.parts->classPanel->activeSelf());
  a.menu->ChangeClass(PlayerClass::Support);
  EXPECT_FALSE(a.parts->classPanel->activeSelf());
  EXPECT_FALSE(a.menu->m_showbuttons);
  run(0.2);
  EXPECT_EQ(a.gm().OurPlayer->getComponent<ClassReader>()->spawnedAs, PlayerClass::Assault);
  EXPECT_EQ(a.in([] { return PlayerProperties::GetSavePlayerClass(); }), PlayerClass::Support);

  a.in([&] { return a.gm().SpawnPlayer(Team::Delta), 0; });
  run(0.2);
  ASSERT_TRUE(a.gm().OurPlayer);
  EXPECT_EQ(a.gm().OurPlayer->getComponent<ClassReader>()->spawnedAs, PlayerClass::Support);
}

// Two suicides keep the player in the match; the third removes it.
TEST_F(RoomMenuTest, SuicideGoesThroughTheDamageAndTheThirdLeavesTheRoom) {
  RoomPeer& a = join("Ann", Room(GameMode::TDM, 10));
  a.in([&] { return a.menu->JoinTeam(1), 0; });
  run(0.2);
  ASSERT_TRUE(a.gm().OurPlayer);
  Ref<SuicideStub> damage = a.gm().OurPlayer->getComponent<SuicideStub>();
  for (int i = 1; i <= 2; ++i) {
    a.in([&] { return a.menu->Suicide(), 0; });
    run(0.2);
    EXPECT_EQ(damage->suicides, i);
    EXPECT_TRUE(a.client().inRoom());
  }
  a.in([&] { return a.menu->Suicide(), 0; });
  EXPECT_EQ(damage->suicides, 3);
  EXPECT_FALSE(a.menu->isPlaying);
  runUntil(2.0, [&] { return a.parts->lobbyFades > 0; });
  EXPECT_FALSE(a.client().inRoom());
  EXPECT_EQ(a.parts->lobbyFades, 1);
}

TEST_F(RoomMenuTest, SuicideWithoutAPlayerViewOnlyLogs) {
  RoomPeer& a = join("Ann", Room(GameMode::TDM, 10));
  engine::LogCapture log;
  a.in([&] { return a.menu->Suicide(), 0; });
  EXPECT_TRUE(log.contains("This view -1 is not found"));
  EXPECT_EQ(ks_GameManager::Static(*a.world).SuicideCount, 0);
  EXPECT_TRUE(a.client().inRoom());
}

// Leaving fades to the lobby through the HUD; without a HUD the main menu
// loads at once. Either way the round timer stops.
class LeaveTest : public RoomFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(LeaveTest, LeavingTheRoomEndsInTheMainMenuScene) {
  const bool hud = GetParam();
  RoomPeer& a = join("Ann", Room(GameMode::TDM, 10), {.hud = hud, .data = {}});
  engine::LogCapture log;
  a.in([&] { return a.menu->LeftOfRoom(), 0; });
  runUntil(2.0, [&] { return !a.client().inRoom(); });
  run(0.5);
  EXPECT_FALSE(a.client().inRoom());
  EXPECT_TRUE(log.contains("OnLeftRoom (local)"));
  if (hud) {
    EXPECT_EQ(a.parts->lobbyFades, 1);
    EXPECT_FALSE(a.timer->enabled());
  } else {
    EXPECT_EQ(a.scene(), "MainMenu");
  }
}

INSTANTIATE_TEST_SUITE_P(Hud, LeaveTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "WithHud" : "WithoutHud"; });

// The pause key only works in play; the scoreboard key shows the board while held.
TEST_F(RoomMenuTest, PauseAndScoreboardKeys) {
  RoomPeer& a = join("Ann", Room(GameMode::TDM, 10));
  engine::InputState& input = a.world->local<engine::InputState>();
  auto tap = [&](engine::KeyCode key) {
    input.pressKey(key);
    run(0.02);
    input.releaseKey(key);
    run(0.02);
  };
  tap(engine::KeyCode::Escape);
  EXPECT_FALSE(a.parts->menu);  // not in play yet
  a.in([&] { return a.menu->JoinTeam(1), 0; });
  run(0.2);
  tap(engine::KeyCode::Escape);
  EXPECT_TRUE(a.parts->menu);
  tap(engine::KeyCode::Escape);
  EXPECT_FALSE(a.parts->menu);

  input.pressKey(engine::KeyCode::N);
  run(0.1);
  EXPECT_TRUE(a.parts->scoreboard);
  input.releaseKey(engine::KeyCode::N);
  run(0.05);
  EXPECT_FALSE(a.parts->scoreboard);
  a.menu->isFinish = true;
  tap(engine::KeyCode::Escape);
  input.pressKey(engine::KeyCode::N);
  run(0.1);
  EXPECT_FALSE(a.parts->menu);
  EXPECT_FALSE(a.parts->scoreboard);
}

}  // namespace
}  // namespace zorn::game::testing

namespace zorn::game::testing {
namespace {

struct SpectatorCameraStub : engine::Component {};

// Spectating refuses the spawn (the manager remembers it was asked) and
// switches the spectator camera with the mode, its view reset on entry.
TEST_F(RoomMenuTest, SpectatorModeHoldsTheSpawnAndSwitchesTheCamera) {
  RoomPeer& a = join("Ann", Room(GameMode::TDM, 10));
  Ref<GameObject> rig = a.world->createObject("SpectatorCamera", a.menu->gameObject().ref());
  rig->transform().setLocalRotation(engine::quat::euler({0.0f, 90.0f, 0.0f}));
  Ref<SpectatorCameraStub> camera = rig->addComponent<SpectatorCameraStub>();
  camera->setEnabled(false);
  a.menu->SpectatorCamera = camera;

  a.menu->OnSpectator(true);
  EXPECT_TRUE(camera->enabled());
  EXPECT_NEAR(rig->transform().localRotation().w, 1.0f, 1e-5f);
  a.in([&] { return a.menu->JoinTeam(Team::Delta), 0; });
  run(0.2);
  EXPECT_FALSE(a.gm().OurPlayer);
  EXPECT_TRUE(a.menu->WaitForSpectator);

  a.menu->OnSpectator(false);
  EXPECT_FALSE(camera->enabled());
  a.in([&] { return a.menu->JoinTeam(Team::Delta), 0; });
  run(0.2);
  EXPECT_TRUE(a.gm().OurPlayer);
}

}  // namespace
}  // namespace zorn::game::testing

namespace zorn::game::testing {
namespace {

struct BotStatsStub : engine::Component, IBotScores {
  std::string name = "Bot 7";
  int kills = 0;
  int deltaKills = 0;
  bool HasActiveBots() const override { return true; }
  std::string TopBotName() const override { return name; }
  int TopBotKills() const override { return kills; }
  int TeamBotKills(Team team) const override { return team == Team::Delta ? deltaKills : 0; }
};

// In DM, where kills do not move the team scores, a team's bots' kills count
// with its players' for the limit and the winner.
TEST_F(RoomMenuTest, DeathmatchTeamBotsKillsReachTheLimitAndWin) {
  RoomPeer& a = join("Ann", Room(GameMode::DM, 3));
  Ref<BotStatsStub> bots = a.world->createObject("Bots")->addComponent<BotStatsStub>();
  a.in([&] { return a.menu->JoinTeam(Team::Delta), 0; });
  run(0.3);
  a.in([&] { return a.settings->start(), 0; });  // the bot manager came after the scene
  bots->deltaKills = 2;
  a.in([&] { return a.settings->CheckScore(), 0; });
  EXPECT_EQ(a.parts->finishes, 0);
  creditKill(a, GameMode::DM);
  run(0.3);
  EXPECT_EQ(a.parts->finishes, 1);
  EXPECT_EQ(a.in([&] { return a.settings->GetWinnerName(); }), ks_GameData().Team1Name);
}

// In the one-team mode a bot reaching the limit ends the round and wins it.
TEST_F(RoomMenuTest, BotReachingTheLimitInTheOneTeamModeEndsTheRoundAndWins) {
  RoomPeer& a = join("Ann", Room(GameMode::FFA, 3));
  Ref<BotStatsStub> bots = a.world->createObject("Bots")->addComponent<BotStatsStub>();
  a.in([&] { return a.menu->JoinTeam(0), 0; });
  creditKill(a, GameMode::FFA);
  run(0.3);
  bots->kills = 2;
  a.in([&] { return a.settings->start(), 0; });  // the bot manager came after the scene
  a.in([&] { return a.settings->CheckScore(), 0; });
  EXPECT_EQ(a.parts->finishes, 0);
  bots->kills = 3;
  a.in([&] { return a.settings->CheckScore(), 0; });
  EXPECT_EQ(a.parts->finishes, 1);
  EXPECT_EQ(a.in([&] { return a.settings->GetWinnerName(); }), "Bot 7");
}

// Entering the scene resets the local player's counters and, on the master
// client, the team scores; the room's settings reach the menu and the timer.
TEST_F(RoomMenuTest, SceneStartResetsScoresAndReadsTheRoom) {
  net::Hashtable room = Room(GameMode::TDM, 25, true);
  room.set("Team1Score", 4);
  room.set("GamePerRounds", 0);
  RoomPeer& a = join("Ann", room);
  run(0.3);
  const net::Room& r = *a.client().currentRoom();
  EXPECT_EQ(PlayerProperties::GetRoomScore(r, Team::Delta), 0);
  EXPECT_EQ(PlayerProperties::GetKills(a.player()), 0);
  EXPECT_EQ(PlayerProperties::GetDeaths(a.player()), 0);
  EXPECT_EQ(a.settings->MaxKills, 25);
  EXPECT_TRUE(a.menu->AutoTeamSelection);
  EXPECT_EQ(a.timer->m_RoundStyle, RoundStyle::Rounds);
}

}  // namespace
}  // namespace zorn::game::testing

namespace zorn::game::testing {
namespace {

// A player joining a round under way sees its score, and its winner.
TEST_F(RoomMenuTest, ALateJoinerReadsTheTeamScoresAtSceneStart) {
  TwoTeamsScoring(GameMode::TDM);
  RoomPeer& late = join("Cid", Room(GameMode::TDM, 10));
  run(0.5);
  EXPECT_EQ(late.settings->Team_1_Score, 2);
  EXPECT_EQ(late.settings->Team_2_Score, 1);
  EXPECT_EQ(late.parts->teamScores, std::make_pair(2, 1));
  EXPECT_EQ(late.in([&] { return late.settings->GetWinnerName(); }), "Delta");
}

// Kills decide a DM round without moving the room's team scores: the HUD
// shows the team scores the limit and the winner are measured by.
TEST_F(RoomMenuTest, DeathmatchShowsTheTeamsKillsAsTheirScores) {
  TwoTeamsScoring(GameMode::DM);
  for (RoomPeer* peer : {peers_[0].get(), peers_[1].get()}) {
    SCOPED_TRACE(peer->nickname);
    EXPECT_TRUE(peer->parts->twoTeamPanel);
    EXPECT_EQ(peer->parts->teamScores, std::make_pair(2, 1));
  }
}

// The one-team label names the player with most kills, on every client;
// equal kills go to the earlier joiner, so all clients agree.
TEST_F(RoomMenuTest, OneTeamLeaderLabelFollowsTheKills) {
  RoomPeer& a = join("Ann", Room(GameMode::FFA, 10));
  RoomPeer& b = join("Bob", Room(GameMode::FFA, 10));
  a.in([&] { return a.menu->JoinTeam(0), 0; });
  b.in([&] { return b.menu->JoinTeam(0), 0; });
  run(0.3);
  EXPECT_EQ(b.menu->PlayerStar, "Ann");
  creditKill(b, GameMode::FFA);
  run(0.3);
  for (RoomPeer* peer : {&a, &b}) {
    EXPECT_EQ(peer->menu->PlayerStar, "Bob");
    ASSERT_FALSE(peer->parts->leaderLabels.empty());
    EXPECT_NE(peer->parts->leaderLabels.back().find("Bob"), std::string::npos);
  }
  const std::size_t labels = a.parts->leaderLabels.size();
  run(0.5);
  EXPECT_EQ(a.parts->leaderLabels.size(), labels);  // unchanged leader, no new text
}

}  // namespace
}  // namespace zorn::game::testing
