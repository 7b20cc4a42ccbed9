#include <gtest/gtest.h>

#include <cmath>

#include "game/match/PlayerProperties.h"
#include "platform/engine/log.h"
#include "tests/game/match/round_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::LogCapture;

class RoundClockTest : public RoundFixture {
 protected:
  // A new client tries to join the room.
  bool NewcomerGetsIn() {
    net::testing::TestClient& newcomer = h_.addClient("newcomer");
    newcomer.client->connect();
    run(0.5);
    newcomer.client->joinRoom(roomName());
    run(0.5);
    return newcomer.client->inRoom();
  }
};

TEST(RoundClockFormat, TimeLeftRoundsUpToWholeSecondsAndMinutesWrapAfter59) {
  const struct {
    float seconds;
    const char* shown;
  } cases[] = {
      {9.5f, "00:10"},   {600.0f, "10:00"},  {59.01f, "01:00"},  {0.2f, "00:01"},
      {125.0f, "02:05"}, {3599.5f, "00:00"}, {3661.0f, "01:01"},
  };
  for (const auto& c : cases) EXPECT_EQ(ks_RoundTime::FormatTime(c.seconds), c.shown) << c.seconds;
}

TEST_F(RoundClockTest, ALateJoinersClockAgreesWithTheMasters) {
  RoundPeer& master = join("master", Room("TDM", 120));
  // The master stamped the start when its scene loaded, 0.3 s before join returned.
  const double started = h_.clock.now() - 0.3;
  run(10.0);
  RoundPeer& late = join("late");
  run(3.0);
  RoundPeer& later = join("later");
  run(1.0);

  for (RoundPeer* peer : {&late, &later}) {
    EXPECT_TRUE(peer->timer->Initialized) << peer->nickname;
    EXPECT_EQ(peer->timer->RoundDuration, 120);
    EXPECT_FLOAT_EQ(peer->timer->m_Reference, master.timer->m_Reference);
    // Same stamp, own reading of the service clock: within its sync error.
    EXPECT_NEAR(peer->timer->CurrentTime, master.timer->CurrentTime, 0.1) << peer->nickname;
    EXPECT_EQ(peer->hud->clock, master.hud->clock) << peer->nickname;
  }
  EXPECT_NEAR(master.timer->CurrentTime, 120.0 - (h_.clock.now() - started), 0.1);
  EXPECT_EQ(master.manager->GameMatchState, MatchState::Playing);
  EXPECT_EQ(late.manager->GameMatchState, MatchState::Playing);
}

TEST_F(RoundClockTest, AStartStampChangedByTheMasterMovesEveryClientsClock) {
  RoundPeer& master = join("master", Room("TDM", 120));
  RoundPeer& other = join("other");
  RoundPeer& third = join("third");
  run(20.0);
  const float before = other.timer->CurrentTime;
  ASSERT_LT(before, 101.0f);

  // A restamp outside any call the other clients make (a new round, a
  // restart): they learn it only from the room's property.
  master.in([&] { master.timer->Refresh(); });
  run(0.5);
  for (RoundPeer* peer : {&other, &third}) {
    EXPECT_FLOAT_EQ(peer->timer->m_Reference, master.timer->m_Reference) << peer->nickname;
    EXPECT_NEAR(peer->timer->CurrentTime, master.timer->CurrentTime, 0.1) << peer->nickname;
    EXPECT_GT(peer->timer->CurrentTime, 119.0f) << peer->nickname;
  }

  // A new round length travels the same way.
  setRoom(master, {{"TimeRoom", 300}});
  run(0.5);
  EXPECT_EQ(other.timer->RoundDuration, 300);
  EXPECT_GT(other.timer->CurrentTime, 298.0f);

  // A stamp that is not a time is refused and the clock keeps its start.
  LogCapture log;
  setRoom(master, {{"RoomTime", std::string("soon")}});
  run(0.5);
  EXPECT_FLOAT_EQ(other.timer->m_Reference, master.timer->m_Reference);
}

// Whoever writes a "TimeRoom" of the wrong type, the round keeps its length.
TEST_F(RoundClockTest, AWrongTypedRoundLengthKeepsTheLastOne) {
  RoundPeer& master = join("master", Room("TDM", 600));
  RoundPeer& other = join("other");
  LogCapture log;
  setRoom(master, {{"TimeRoom", std::string("long")}});
  run(0.5);
  master.in([&] { master.timer->GetTime(true); });
  other.in([&] { other.timer->GetTime(false); });
  run(1.0);
  for (RoundPeer* peer : {&master, &other}) {
    SCOPED_TRACE(peer->nickname);
    EXPECT_EQ(peer->timer->RoundDuration, 600);
    EXPECT_FALSE(peer->timer->isFinish);
    EXPECT_GT(peer->timer->CurrentTime, 590.0f);
  }
}

TEST_F(RoundClockTest, TheMasterClosesTheRoomForTheLastThirtySecondsOnly) {
  RoundPeer& master = join("master", Room("TDM", 40));
  RoundPeer& other = join("other");
  LogCapture log;
  ASSERT_TRUE(runUntil(
      20.0, [&] { return master.timer->CurrentTime <= 30.5f; }, 0.02));
  EXPECT_FALSE(master.timer->roomClose);
  EXPECT_TRUE(master.client().currentRoom()->isOpen);
  ASSERT_TRUE(runUntil(
      2.0, [&] { return master.timer->CurrentTime <= 29.9f; }, 0.02));
  EXPECT_TRUE(master.timer->roomClose);
  EXPECT_FALSE(master.client().currentRoom()->isOpen);
  EXPECT_FALSE(master.client().currentRoom()->isVisible);
  EXPECT_TRUE(log.contains("Close room to prevent player join"));
  EXPECT_FALSE(other.timer->roomClose);

  // Nobody can come in now.
  EXPECT_FALSE(NewcomerGetsIn());
}

TEST_F(RoundClockTest, EveryRoundClosesTheRoomAndAFinishedMatchStaysClosed) {
  RoundPeer& master = join("master", Room("TDM", 600));
  startRound(master, 35);
  run(0.5);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(runUntil(6.0, [&] { return master.timer->CurrentTime <= 31.0f; }));
    EXPECT_TRUE(master.client().currentRoom()->isOpen);
    ASSERT_TRUE(runUntil(3.0, [&] { return master.timer->CurrentTime <= 29.0f; }));
    EXPECT_FALSE(master.client().currentRoom()->isOpen);
    ASSERT_TRUE(runUntil(31.0, [&] { return master.timer->isFinish; }));
    ASSERT_TRUE(runUntil(11.0, [&] { return !master.timer->isFinish; }));
    run(0.5);
    EXPECT_TRUE(master.client().currentRoom()->isOpen);
  }

  // One match that ends early on the kill limit: over, and closed for good.
  master.timer->m_RoundStyle = RoundStyle::OneMacht;
  master.in([&] { master.timer->FinishRound(); });
  run(12.0);
  EXPECT_FALSE(master.client().currentRoom()->isOpen);
  EXPECT_FALSE(NewcomerGetsIn());
}

TEST_F(RoundClockTest, TheNewMasterContinuesFromTheRoomsStampAndTakesOverItsDuties) {
  RoundPeer& master = join("master", Room("TDM", 600));
  RoundPeer& heir = join("heir");
  RoundPeer& third = join("third");
  startRound(master, 40);
  run(2.0);
  const float stamp = master.timer->m_Reference;
  master.client().disconnect();
  run(1.0);
  ASSERT_TRUE(heir.client().isMasterClient());
  EXPECT_FLOAT_EQ(heir.timer->m_Reference, stamp);
  EXPECT_NEAR(heir.timer->CurrentTime, third.timer->CurrentTime, 0.1);

  LogCapture log;
  ASSERT_TRUE(runUntil(12.0, [&] { return heir.timer->CurrentTime <= 29.9f; }));
  EXPECT_TRUE(heir.timer->roomClose);
  EXPECT_FALSE(heir.client().currentRoom()->isOpen);
  EXPECT_FALSE(third.timer->roomClose);

  // The round ends on the old stamp; the heir stamps the next one.
  ASSERT_TRUE(runUntil(31.0, [&] { return heir.timer->isFinish && third.timer->isFinish; }));
  ASSERT_TRUE(runUntil(11.0, [&] { return !heir.timer->isFinish && !third.timer->isFinish; }));
  run(1.0);
  EXPECT_NE(heir.timer->m_Reference, stamp);
  EXPECT_FLOAT_EQ(third.timer->m_Reference, heir.timer->m_Reference);
  EXPECT_NEAR(third.timer->CurrentTime, 39.0, 0.3);
  EXPECT_TRUE(heir.client().currentRoom()->isOpen);
}

TEST_F(RoundClockTest, AClientWithoutATeamStartsItsClockWhenAWaitingMatchStarts) {
  // The master waits for three players, as the room settings have it in CTF
  // (the scene is not on the network yet, so the state is set, not sent).
  RoundPeer& master = join("master", Room("TDM", 120), [](RoundPeer& peer) {
    peer.manager->GameMatchState = MatchState::Waiting;
    peer.manager->WaitingPlayersAmount = 3;
  });
  RoundPeer& fighter = join("fighter");
  RoundPeer& watcher = join("watcher");
  run(1.0);
  EXPECT_EQ(master.manager->GameMatchState, MatchState::Waiting);
  for (RoundPeer* peer : {&master, &fighter, &watcher}) {
    EXPECT_FALSE(peer->timer->Initialized) << peer->nickname;
    ASSERT_FALSE(peer->hud->waitingTexts.empty()) << peer->nickname;
  }
  EXPECT_EQ(watcher.hud->waitingTexts.front(), "WAITING FOR PLAYERS <b>3 OF 2</b>");

  // Both teams taken: the master starts the round. The watcher has no team,
  // so the start call does not reach its clock; the room's stamp does.
  master.in([&] { master.manager->SpawnPlayer(Team::Delta); });
  fighter.in([&] { fighter.manager->SpawnPlayer(Team::Recon); });
  run(5.0);
  ASSERT_TRUE(master.timer->Initialized);
  // The round runs: the master decided "Playing" and everyone follows.
  for (RoundPeer* peer : {&master, &fighter, &watcher})
    EXPECT_EQ(peer->manager->GameMatchState, MatchState::Playing) << peer->nickname;
  for (RoundPeer* peer : {&fighter, &watcher}) {
    EXPECT_TRUE(peer->timer->Initialized) << peer->nickname;
    EXPECT_FLOAT_EQ(peer->timer->m_Reference, master.timer->m_Reference) << peer->nickname;
    EXPECT_NEAR(peer->timer->CurrentTime, master.timer->CurrentTime, 0.1) << peer->nickname;
  }
}

TEST_F(RoundClockTest, AJoinerDuringTheFinishWaitsForTheMastersNextRound) {
  RoundPeer& master = join("master", Room("TDM", 600));
  startRound(master, 10);
  ASSERT_TRUE(runUntil(11.0, [&] { return master.timer->isFinish; }));
  ASSERT_TRUE(runUntil(11.0, [&] { return !master.timer->isFinish; }));
  ASSERT_TRUE(runUntil(11.0, [&] { return master.timer->isFinish; }));
  // The room stays closed through the finish; a join already under way as
  // it closed still lands in it.
  master.client().setRoomOpen(true);
  run(1.0);

  // Joins on the finished round's stamp with the time up; the master ends
  // rounds, so the joiner waits for the next stamp instead of ending one.
  RoundPeer& late = join("late");
  run(8.0);
  EXPECT_TRUE(late.timer->Initialized);
  EXPECT_FALSE(late.timer->isFinish);
  EXPECT_TRUE(late.hud->finals.empty());
  ASSERT_TRUE(runUntil(3.0, [&] { return !master.timer->isFinish; }));
  run(0.5);
  EXPECT_FLOAT_EQ(late.timer->m_Reference, master.timer->m_Reference);
  EXPECT_NEAR(late.timer->CurrentTime, master.timer->CurrentTime, 0.1);
  EXPECT_FALSE(late.timer->isFinish);
  EXPECT_TRUE(late.hud->finals.empty());
}

// The master's own stamp is fresh: a round shorter than the wait after
// loading lasts what was asked, not that wait and a restart.
TEST_F(RoundClockTest, AShortRoundJustAfterLoadingLastsWhatWasAsked) {
  RoundPeer& master = join("master", Room("TDM", 2));
  const float joined = master.world->time().time();
  ASSERT_TRUE(runUntil(
      5.0, [&] { return master.timer->isFinish; }, 0.02));
  // The scene loaded 0.3 s before the join returned.
  EXPECT_NEAR(master.world->time().time() - joined, 1.7, 0.1);
  EXPECT_LT(master.world->time().time(), ks_RoundTime::kServedTime);
}

TEST_F(RoundClockTest, RpcStartTimeCountsOnlyFromTheMasterWithAWaitInRange) {
  RoundPeer& master = join("master", Room("TDM", 120));
  RoundPeer& other = join("other");
  other.in([&] { other.manager->SpawnPlayer(Team::Recon); });
  other.in([&] { other.manager->DestroyPlayer(false); });
  run(0.5);
  ASSERT_FALSE(other.manager->OurPlayer);

  LogCapture log;
  // The other client cannot start anyone's match.
  other.client().rpc(1, "RpcStartTime", net::RpcTarget::All, {net::Value(std::int32_t{0})});
  master.client().rpc(1, "RpcStartTime", net::RpcTarget::All, {net::Value(std::int32_t{-5})});
  run(1.0);
  EXPECT_TRUE(log.contains("dropped: not the master client"));
  EXPECT_TRUE(log.contains(
      "Remote call RpcStartTime from actor 1 dropped: argument 0 (wait) is -5, outside 0..30"));
  EXPECT_FALSE(other.manager->OurPlayer);

  master.client().rpc(1, "RpcStartTime", net::RpcTarget::All, {net::Value(std::int32_t{3})});
  run(1.0);
  EXPECT_EQ(other.hud->waitingTexts.back(), "Starting Match...");
  EXPECT_FALSE(other.manager->OurPlayer);
  run(3.0);
  EXPECT_TRUE(other.manager->OurPlayer);
  EXPECT_EQ(other.hud->waitingTexts.back(), "");
  // The master has no team yet, so it waits for its own choice.
  EXPECT_FALSE(master.manager->OurPlayer);
}

}  // namespace
}  // namespace zorn::game::testing
