// The round timer with the real room menu and room settings beside it: the
// kill limit ends the round through the timer, the room's "GamePerRounds"
// sets its style, and a new round resets through the room settings.

#include <gtest/gtest.h>

#include "game/match/PlayerProperties.h"
#include "game/match/ks_RoomMenu.h"
#include "game/match/ks_RoomSettings.h"
#include "platform/engine/log.h"
#include "tests/game/match/round_fixture.h"

namespace zorn::game::testing {
namespace {

using net::Hashtable;

class RoundRoomTest : public RoundFixture {
 protected:
  // Adds the settings and the menu to the object that already holds the manager and the timer,
  // before anything starts. Only the first peer's properties make the room; enterRoom ignores
  // those of a joining peer, so later calls leave them empty.
  RoundPeer& joinWithRoom(const std::string& nickname, Hashtable room = {}) {
    return join(nickname, std::move(room), [](RoundPeer& peer) {
      GameObject& match = peer.manager->gameObject();
      match.addComponent<ks_RoomSettings>();
      match.addComponent<ks_RoomMenu>();
    });
  }
  static Ref<ks_RoomMenu> Menu(RoundPeer& peer) {
    return peer.manager->gameObject().getComponent<ks_RoomMenu>();
  }
};

TEST_F(RoundRoomTest, TheKillLimitEndsAFreeForAllRoundThroughTheTimerAndTheNextRoundResets) {
  RoundPeer& a = joinWithRoom(
      "a", {{"GameMode", "FFA"}, {"TimeRoom", 600}, {"RoomMaxKills", 3}, {"GamePerRounds", 0}});
  RoundPeer& b = joinWithRoom("b");
  RoundPeer& c = joinWithRoom("c");
  run(1.0);
  // One kill below the limit of 3, with a second to show that the round goes on.
  setLocal(b, {{"Kills", 2}});
  run(1.0);
  EXPECT_FALSE(a.timer->isFinish);

  setLocal(b, {{"Kills", 3}});
  run(0.5);
  for (RoundPeer* peer : {&a, &b, &c}) {
    SCOPED_TRACE(peer->nickname);
    ASSERT_TRUE(peer->timer->isFinish);
    // In a free-for-all the winner is named by nickname, and GamePerRounds 0 gives the Rounds
    // style.
    EXPECT_EQ(peer->hud->finals.at(0), std::make_pair(RoundStyle::Rounds, std::string("b")));
    EXPECT_TRUE(Menu(*peer)->isFinish);
    // Only a few seconds of the 600 have been played, whereas a round ended by the clock would
    // have almost nothing left.
    EXPECT_GT(peer->timer->CurrentTime, 500.0f);  // ended on the limit, not the clock
  }

  // Waits for two of the clients; the extra second below gives the third time to follow before all
  // are checked.
  ASSERT_TRUE(runUntil(11.0, [&] { return !a.timer->isFinish && !b.timer->isFinish; }));
  run(1.0);
  for (RoundPeer* peer : {&a, &b, &c}) {
    SCOPED_TRACE(peer->nickname);
    EXPECT_FALSE(peer->timer->isFinish);
    EXPECT_FALSE(Menu(*peer)->isFinish);
    EXPECT_FALSE(Menu(*peer)->isPlaying);
    EXPECT_EQ(PlayerProperties::GetKills(peer->local()), 0);
    EXPECT_EQ(peer->hud->finals.size(), 1u);
    // The clock starts again from the full 600 s and has run for the second just stepped.
    EXPECT_NEAR(peer->timer->CurrentTime, 599.0, 0.5);
  }
}

TEST_F(RoundRoomTest, ATeamReachingTheLimitEndsAOneMatchGameWithResults) {
  RoundPeer& a = joinWithRoom(
      "a", {{"GameMode", "TDM"}, {"TimeRoom", 600}, {"RoomMaxKills", 5}, {"GamePerRounds", 1}});
  RoundPeer& b = joinWithRoom("b");
  run(1.0);
  EXPECT_EQ(a.timer->m_RoundStyle, RoundStyle::OneMacht);
  // This peer passed no properties of its own, so the style can only have come from the room.
  EXPECT_EQ(b.timer->m_RoundStyle, RoundStyle::OneMacht);
  // The players take opposite sides so that the win bonus can tell them apart below.
  a.in([&] { a.manager->SpawnPlayer(Team::Recon); });
  b.in([&] { b.manager->SpawnPlayer(Team::Delta); });
  run(1.0);
  // Team2Score is Recon's and meets the limit of 5, while Delta's 2 stays under it.
  setRoom(a, {{"Team1Score", 2}, {"Team2Score", 5}});
  run(0.5);
  for (RoundPeer* peer : {&a, &b}) {
    SCOPED_TRACE(peer->nickname);
    ASSERT_TRUE(peer->timer->isFinish);
    EXPECT_EQ(peer->hud->finals.at(0), std::make_pair(RoundStyle::OneMacht, std::string("Recon")));
    EXPECT_TRUE(peer->finish->Collected);
  }
  EXPECT_EQ(a.finish->Results.WinBonus, 100);
  EXPECT_EQ(b.finish->Results.WinBonus, 0);
  ASSERT_TRUE(runUntil(11.0, [&] { return a.finish->Shown && b.finish->Shown; }));
  // Unlike the Rounds style, the countdown here leads to the results screen, and both the timer
  // and the menu stay finished.
  EXPECT_TRUE(a.timer->isFinish);
  EXPECT_TRUE(Menu(a)->isFinish);
}

}  // namespace
}  // namespace zorn::game::testing
