/*
 * Plays a one-match round to its end on two clients and follows the rewards from the finish to the
 * saved balance. Player and team scores are written as network properties, each client's timer
 * ends the round, and its finish screen collects the results at once but shows them only after the
 * countdown. Coins are stored when the results are collected, and a minute after showing the
 * screen leaves the room. The last test feeds the reward arithmetic directly, without a room, to
 * reach its limits.
 */
#include <gtest/gtest.h>

#include "game/match/MatchEnd.h"
#include "game/match/PlayerProperties.h"
#include "platform/engine/log.h"
#include "tests/game/match/round_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::LogCapture;
using net::Hashtable;

class RoundResultsTest : public RoundFixture {};

// The default of -1 tells a balance that was never written from one stored as 0.
int StoredCoins(RoundPeer& peer) {
  return peer.store().getInt(ks_GameData::VirtualCoin::CoinKey(peer.store(), peer.nickname), -1);
}

TEST_F(RoundResultsTest, OneMatchPlayShowsTheResultsWithRewardsAndStoresTheCoins) {
  RoundPeer& winner = join("winner", Room("TDM", 600));
  RoundPeer& loser = join("loser");
  startRound(winner, 30);
  // The style is set on each timer by hand because this scene has no room settings component to do
  // it.
  for (RoundPeer* peer : {&winner, &loser}) peer->timer->m_RoundStyle = RoundStyle::OneMacht;
  winner.in([&] { winner.manager->SpawnPlayer(Team::Delta); });
  loser.in([&] { loser.manager->SpawnPlayer(Team::Recon); });
  winner.manager->Headshots = 4;
  setLocal(winner, {{"Kills", 7}, {"Deaths", 2}, {"Score", 1500}});
  setLocal(loser, {{"Kills", 0}, {"Deaths", 4}, {"Score", 0}});
  // Team1Score counts for Delta and Team2Score for Recon, so 7 to 2 makes the winner's side win.
  setRoom(winner, {{"Team1Score", 7}, {"Team2Score", 2}});
  ASSERT_TRUE(runUntil(35.0, [&] { return winner.timer->isFinish && loser.timer->isFinish; }));

  // Collected at the start of the finish, before the screen shows.
  ASSERT_TRUE(winner.finish->Collected);
  EXPECT_FALSE(winner.finish->Shown);
  EXPECT_FALSE(winner.finish->Content->activeSelf());
  EXPECT_EQ(winner.hud->finals.at(0), std::make_pair(RoundStyle::OneMacht, std::string("Delta")));

  const MatchResults& w = winner.finish->Results;
  EXPECT_EQ(w.Kills, 7);
  EXPECT_EQ(w.Deaths, 2);
  // 7 kills over 2 deaths is 3.5, cut to 3.
  EXPECT_EQ(w.KDR, 3);
  // Played from its spawn to the end, about 29 s: 3 points a second.
  EXPECT_NEAR(w.SecondsPlayed, 29, 2);
  EXPECT_EQ(w.TimeBonus, 3 * w.SecondsPlayed);
  EXPECT_EQ(w.HeadshotBonus, 100);
  EXPECT_EQ(w.WinBonus, 100);
  // The headshot bonus is not added again because the score already holds it. At 29 s the total is
  // 87 + 1500 + 100 = 1687.
  EXPECT_EQ(w.Total, w.TimeBonus + 1500 + 100);
  EXPECT_EQ(w.Coins, w.Total / 1000);
  // The tolerance of 2 s on the played time moves the total only between 1681 and 1693, so it is
  // one coin either way.
  ASSERT_EQ(w.Coins, 1);
  // Starting balance 1000, plus the coin.
  EXPECT_EQ(StoredCoins(winner), 1001);

  EXPECT_EQ(winner.finish->PlayerNameText, "winner");
  EXPECT_EQ(winner.finish->KillsText, "KILLS: <b>7</b>");
  EXPECT_EQ(winner.finish->DeathsText, "DEATHS: <b>2</b>");
  // The score line leaves out the 100 for headshots, which has its own line: 1500 - 100 = 1400.
  EXPECT_EQ(winner.finish->ScoreText, "SCORE: <b>1400</b>");
  EXPECT_EQ(winner.finish->WinScoreText, "WIN BONUS +100");
  EXPECT_EQ(winner.finish->KDRText, "3\n<size=10>KDR</size>");
  EXPECT_EQ(winner.finish->HeadshotsText, "HEADSHOTS <b>4</b> +100");
  EXPECT_EQ(winner.finish->TimePlayedText,
            fmt::format("TIME PLAYED <b>00:{:02}</b> +{}", w.SecondsPlayed, w.TimeBonus));
  EXPECT_EQ(winner.finish->TotalScoreText, fmt::format("{}\n<size=9>TOTAL SCORE</size>", w.Total));

  const MatchResults& l = loser.finish->Results;
  // Without a kill the ratio is the deaths negated, here 4 deaths as -4.
  EXPECT_EQ(l.KDR, -4);
  EXPECT_EQ(l.WinBonus, 0);
  EXPECT_EQ(l.Coins, 0);
  EXPECT_EQ(StoredCoins(loser), -1);  // nothing earned, nothing written
  EXPECT_EQ(loser.finish->WinScoreText, "WIN BONUS +0");

  // After the countdown the screen shows, and the match does not restart.
  ASSERT_TRUE(runUntil(11.0, [&] { return winner.finish->Shown && loser.finish->Shown; }));
  EXPECT_TRUE(winner.finish->Content->activeSelf());
  EXPECT_EQ(winner.hud->resultsShown, 1);
  EXPECT_EQ(winner.hud->resets, 0);
  EXPECT_TRUE(winner.timer->isFinish);
  run(5.0);
  EXPECT_EQ(winner.hud->finals.size(), 1u);
  EXPECT_EQ(StoredCoins(winner), 1001);  // announced again every step, added once

  // A minute later the screen takes everyone back to the lobby.
  run(50.0);
  // About 55 s have passed since the screen showed (5 + 50), and the next 6 s cross the minute.
  EXPECT_TRUE(winner.client().inRoom());
  run(6.0);
  EXPECT_FALSE(winner.client().inRoom());
  EXPECT_FALSE(loser.client().inRoom());
}

TEST_F(RoundResultsTest, TheLeavingButtonGoesToTheLobbyAtOnce) {
  RoundPeer& peer = join("solo", Room("FFA", 120));
  // No round has finished here, so leaving must not depend on results having been collected or
  // shown.
  peer.in([&] { peer.finish->GoToLobby(); });
  run(0.5);
  EXPECT_FALSE(peer.client().inRoom());
}

TEST(RoundRewards, RatioCoinsAndPlayedTime) {
  const struct {
    int kills, deaths, ratio;
  } ratios[] = {{0, 4, -4}, {7, 0, 7}, {7, 2, 3}, {0, 0, 0}, {-1, 3, -3}, {1, 3, 0}};
  // Zero or negative kills give minus the deaths, and zero deaths give the kills, so nothing
  // divides by zero. Otherwise the quotient is cut: 1/3 gives 0.
  for (const auto& c : ratios)
    EXPECT_EQ(MatchEnd::KillDeathRatio(c.kills, c.deaths), c.ratio) << c.kills << "/" << c.deaths;

  const struct {
    int total, value, coins;
  } coins[] = {{1000, 1000, 0}, {1001, 1000, 1}, {2999, 1000, 2}, {0, 1000, 0},
               {-5, 1000, 0},   {50, 0, 0},      {50, 1, 50},     {1, 1, 0}};
  // The total must exceed the value of a coin before any is paid: 1000 at 1000 gives 0, 1001 gives
  // 1. A value of 0 pays nothing instead of dividing by zero.
  for (const auto& c : coins)
    EXPECT_EQ(MatchEnd::CoinsFor(c.total, c.value), c.coins) << c.total << "/" << c.value;

  EXPECT_EQ(ks_GameFinish::FormatPlayed(125), "02:05");
  EXPECT_EQ(ks_GameFinish::FormatPlayed(0), "00:00");

  // A score near the int limit saturates instead of wrapping.
  net::Player rich;
  rich.customProperties = Hashtable{{"Score", 2147483000}};
  ks_GameData data;
  // 600.4 s counts as 600, worth 1800 points, and 2147483000 + 1800 already passes the int limit
  // of 2147483647. Coins come from the saturated total, cut to 2147483.
  const MatchResults r = MatchEnd::CollectResults(rich, 600.4f, 0, true, data);
  EXPECT_EQ(r.SecondsPlayed, 600);
  EXPECT_EQ(r.Total, 2147483647);
  EXPECT_EQ(r.Coins, 2147483);
}

}  // namespace
}  // namespace zorn::game::testing
