/*
 * Checks how a round ends and what follows, first with several peers joined to one room and then
 * on the bare rules. The RoundEndTest cases write scores and kills as room and player properties,
 * run time until the timers report the finish, and read the outcome from the peers' HUD, manager
 * and timer. The RoundRules cases need no room: they fill players and a RoundStanding by hand and
 * ask MatchEnd for the winner, the kill limit and who won. In the cases that end on the clock, the
 * scores have to be in place before the 10 s round runs out.
 */
#include <gtest/gtest.h>

#include <optional>

#include "game/match/MatchEnd.h"
#include "game/match/PlayerProperties.h"
#include "platform/engine/log.h"
#include "tests/game/match/round_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::LogCapture;
using net::Hashtable;
using net::Value;

class RoundEndTest : public RoundFixture {};

// One row of the table: the team scores decide in TDM, CTF and DM, the kills in FFA. The kills go
// to a, b and d in that order, so {2, 6, 3} makes b the winner.
struct ModeCase {
  const char* mode;
  int deltaScore;
  int reconScore;
  // Kills of the three players (FFA).
  int kills[3];
  const char* winner;
};

TEST_F(RoundEndTest, ARoundEndsOnTheClockWithTheRightWinnerInEveryMode) {
  const ModeCase cases[] = {
      {"TDM", 4, 2, {0, 0, 0}, "Delta"},  {"TDM", 1, 5, {0, 0, 0}, "Recon"},
      {"TDM", 3, 3, {0, 0, 0}, "No One"}, {"CTF", 0, 2, {0, 0, 0}, "Recon"},
      {"DM", 7, 6, {0, 0, 0}, "Delta"},   {"FFA", 0, 0, {2, 6, 3}, "b"},
      {"FFA", 0, 0, {4, 1, 4}, "No One"},  // a tie at the top has no winner, as a team tie
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " " << c.winner);
    reset();
    // The room starts with 600 s because the master closes it for a round's last 30 s; a 10 s
    // round from the beginning could shut out b and d. The short round starts once all three are
    // in.
    RoundPeer& a = join("a", Room(c.mode, 600));
    RoundPeer& b = join("b");
    RoundPeer& d = join("d");
    startRound(a, 10);
    setRoom(a, {{"Team1Score", c.deltaScore}, {"Team2Score", c.reconScore}});
    RoundPeer* all[] = {&a, &b, &d};
    // Team modes write zero kills, so there the team scores alone can separate the sides.
    for (int i = 0; i < 3; ++i) setLocal(*all[i], {{"Kills", c.kills[i]}});
    run(1.0);
    EXPECT_FALSE(a.timer->isFinish);

    ASSERT_TRUE(runUntil(
        12.0, [&] { return a.timer->isFinish && b.timer->isFinish && d.timer->isFinish; }));
    run(0.5);
    for (RoundPeer* peer : all) {
      SCOPED_TRACE(peer->nickname);
      ASSERT_EQ(peer->hud->finals.size(), 1u);
      EXPECT_EQ(peer->hud->finals[0].first, RoundStyle::Rounds);
      EXPECT_EQ(peer->hud->finals[0].second, c.winner);
      EXPECT_EQ(peer->hud->countdowns.front(), 10);
      // At least one, not exactly one: each FinishRound call raises the round end again, while the
      // HUD still gets a single final result.
      EXPECT_GE(peer->roundEnds, 1);
      // Exactly zero: the clock is held there and does not run below it.
      EXPECT_EQ(peer->timer->CurrentTime, 0.0f);
      EXPECT_TRUE(peer->manager->GameFinish);
      EXPECT_FALSE(peer->hud->crosshair);
      EXPECT_EQ(peer->manager->GameMatchState, MatchState::Finishing);
    }
  }
}

// Follows one round through its finish, the 10 s countdown and the restart, then through a second
// finish, to show that the next round starts from cleared state and a new stamp.
TEST_F(RoundEndTest, RoundPlayRestartsAfterTheCountdownWithScoresResetByTheMaster) {
  RoundPeer& master = join("master", Room("TDM", 600));
  RoundPeer& other = join("other");
  startRound(master, 10);
  setRoom(master, {{"Team1Score", 5}, {"Team2Score", 3}});
  for (RoundPeer* peer : {&master, &other}) {
    peer->in([&] { peer->manager->SpawnPlayer(Team::Delta); });
    // Every value is nonzero and both players have a team, so the zeros and Team::None checked
    // after the restart can come only from the reset.
    setLocal(*peer, {{"Kills", 4}, {"Deaths", 2}, {"Score", 200}});
  }
  ASSERT_TRUE(runUntil(12.0, [&] { return master.timer->isFinish && other.timer->isFinish; }));
  const float finishedStamp = master.timer->m_Reference;
  // Nine seconds into the countdown nothing has restarted yet.
  run(9.0);
  EXPECT_TRUE(other.timer->isFinish);
  EXPECT_EQ(other.hud->resets, 0);

  // The countdown lasts 10 s and 9 have passed, so the restart falls about one second into this
  // wait.
  ASSERT_TRUE(runUntil(2.0, [&] { return !master.timer->isFinish && !other.timer->isFinish; }));
  run(1.0);
  EXPECT_NE(master.timer->m_Reference, finishedStamp);
  for (RoundPeer* peer : {&master, &other}) {
    SCOPED_TRACE(peer->nickname);
    const net::Room& room = *peer->client().currentRoom();
    EXPECT_EQ(PlayerProperties::GetRoomScore(room, Team::Delta), 0);
    EXPECT_EQ(PlayerProperties::GetRoomScore(room, Team::Recon), 0);
    // Each peer looks at both players through its own client, so a reset that stayed on one
    // machine would fail here.
    for (const net::Player* player : peer->client().players()) {
      EXPECT_EQ(PlayerProperties::GetKills(*player), 0) << player->nickName;
      EXPECT_EQ(PlayerProperties::GetPlayerScore(*player), 0) << player->nickName;
      EXPECT_EQ(PlayerProperties::GetPlayerTeam(*player), Team::None) << player->nickName;
    }
    EXPECT_EQ(peer->hud->resets, 1);
    EXPECT_GE(peer->hud->killCamsHidden, 1);
    EXPECT_FALSE(peer->manager->GameFinish);
    EXPECT_FALSE(peer->manager->OurPlayer);
    EXPECT_EQ(peer->timer->m_countdown, 10);
    // Everyone runs the new round on the master's new stamp.
    EXPECT_FLOAT_EQ(peer->timer->m_Reference, master.timer->m_Reference);
    // 10 s of round less the 1 s run since the restart leaves about 9.
    EXPECT_NEAR(peer->timer->CurrentTime, 9.0, 0.3);
  }
  // Reopened, and this round of 10 s is in its last 30 s at once: closed again.
  EXPECT_TRUE(master.timer->roomClose);
  EXPECT_FALSE(master.client().currentRoom()->isOpen);

  // The new round runs its full length on every client and ends once.
  run(8.0);
  // About 9 of the 10 s are gone; the one final on the HUD is still the first round's.
  for (RoundPeer* peer : {&master, &other}) {
    EXPECT_FALSE(peer->timer->isFinish) << peer->nickname;
    EXPECT_EQ(peer->hud->finals.size(), 1u) << peer->nickname;
  }
  ASSERT_TRUE(runUntil(2.0, [&] { return master.timer->isFinish && other.timer->isFinish; }));
  EXPECT_EQ(master.hud->finals.size(), 2u);
  EXPECT_EQ(other.hud->finals.size(), 2u);
}

TEST_F(RoundEndTest, TheKillLimitsFinishCallEndsTheRoundOnceAndRaisesRoundEndEachTime) {
  RoundPeer& master = join("master", Room("TDM", 120));
  run(1.0);
  // Both team scores reaching the limit in one update finish twice.
  master.in([&] {
    master.timer->FinishRound();
    master.timer->FinishRound();
  });
  EXPECT_EQ(master.roundEnds, 2);
  EXPECT_EQ(master.hud->finals.size(), 1u);
  EXPECT_TRUE(master.timer->isFinish);
  run(0.5);
  EXPECT_EQ(master.manager->GameMatchState, MatchState::Finishing);
  // The clock still runs: the round ended on the limit, not the time.
  EXPECT_GT(master.timer->CurrentTime, 100.0f);
  // With the half second above this makes 10.5 s, just past the 10 s countdown, so the next round
  // is running and has raised no round end of its own.
  run(10.0);
  EXPECT_FALSE(master.timer->isFinish);
  EXPECT_EQ(master.roundEnds, 2);
}

// --- the rules, apart from the network

struct FakeBots : IBotScores {
  std::string name;
  int kills = 0;
  // Always true, so a case without bots passes a null pointer instead of this object.
  bool HasActiveBots() const override { return true; }
  std::string TopBotName() const override { return name; }
  int TopBotKills() const override { return kills; }
};
struct Bot {
  std::string name;
  int kills;
};

net::Player RoomPlayer(std::int32_t actor, std::string name, int kills, Team team = Team::None) {
  net::Player p;
  p.actorNumber = actor;
  p.nickName = std::move(name);
  p.customProperties = Hashtable{{"Kills", kills}, {"Team", std::string(TeamName(team))}};
  return p;
}

// The winner and the limit are checked apart, since one does not imply the other: bob and dan
// level at 5 kills reach a limit of 5, yet nobody wins. A limit of 0 is never reached, even at 50.
TEST(RoundRules, WinnerAndKillLimitPerMode) {
  const net::Player ann = RoomPlayer(1, "ann", 3, Team::Delta);
  const net::Player bob = RoomPlayer(2, "bob", 5, Team::Recon);
  const net::Player cat = RoomPlayer(3, "cat", 4, Team::Delta);
  // Level with bob: a tie at the top.
  const net::Player dan = RoomPlayer(4, "dan", 5, Team::Recon);
  struct Case {
    const char* what;
    GameMode mode;
    int delta, recon, limit;
    std::optional<Bot> bot;
    const char* winner;
    bool limitReached;
    bool withDan = false;
  };
  const Case cases[] = {
      {"team ahead", GameMode::TDM, 10, 4, 10, std::nullopt, "Delta", true},
      {"other team at limit", GameMode::CTF, 2, 10, 10, std::nullopt, "Recon", true},
      {"no limit", GameMode::TDM, 50, 4, 0, std::nullopt, "Delta", false},
      {"tie", GameMode::DM, 4, 4, 10, std::nullopt, "No One", false},
      {"top player", GameMode::FFA, 0, 0, 5, std::nullopt, "bob", true},
      {"two top players: no winner", GameMode::FFA, 0, 0, 5, std::nullopt, "No One", true, true},
      {"bot level with the top player: no winner", GameMode::FFA, 0, 0, 0, Bot{"Bot1", 5}, "No One",
       false},
      {"bot with fewer kills", GameMode::FFA, 0, 0, 0, Bot{"Bot1", 0}, "bob", false},
      {"bot at the limit, player ahead", GameMode::FFA, 0, 0, 4, Bot{"Bot1", 4}, "bob", true},
      {"bot ahead", GameMode::FFA, 0, 0, 7, Bot{"Bot2", 7}, "Bot2", true},
      {"below the limit", GameMode::FFA, 0, 0, 6, Bot{"Bot2", 2}, "bob", false},
  };
  ks_GameData data;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeBots bots;
    if (c.bot) {
      bots.name = c.bot->name;
      bots.kills = c.bot->kills;
    }
    std::vector<const net::Player*> players{&ann, &bob, &cat};
    if (c.withDan) players.push_back(&dan);
    // The standing refers to the players and bots by pointer, so they have to outlive both
    // MatchEnd calls below.
    const RoundStanding state{c.limit, c.delta, c.recon, players, c.mode, c.bot ? &bots : nullptr};
    const RoundWinner winner = MatchEnd::GetWinner(state, data);
    EXPECT_EQ(winner.Name, c.winner);
    EXPECT_EQ(MatchEnd::ScoreLimitReached(state), c.limitReached);
  }
}

TEST(RoundRules, TheWinBonusGoesToTheWinnerByActorOrToTheWinningTeam) {
  const net::Player twinA = RoomPlayer(1, "twin", 2, Team::Delta);
  const net::Player twinB = RoomPlayer(2, "twin", 9, Team::Recon);
  ks_GameData data;
  // Both players share a nickname, so only the actor number can tell them apart: 9 kills against 2
  // makes actor 2 the winner.
  const RoundStanding ffa{0, 3, 8, {&twinA, &twinB}, GameMode::FFA, nullptr};
  const RoundWinner star = MatchEnd::GetWinner(ffa, data);
  EXPECT_EQ(star.Actor, 2);
  EXPECT_TRUE(MatchEnd::LocalPlayerWon(ffa, star, twinB));
  EXPECT_FALSE(MatchEnd::LocalPlayerWon(ffa, star, twinA));  // same name, not the winner

  RoundStanding tdm{0, 3, 8, {&twinA, &twinB}, GameMode::TDM, nullptr};
  const RoundWinner team = MatchEnd::GetWinner(tdm, data);
  EXPECT_TRUE(MatchEnd::LocalPlayerWon(tdm, team, twinB));
  EXPECT_FALSE(MatchEnd::LocalPlayerWon(tdm, team, twinA));
  // Now 8 to 8: a tie has no winner, so neither side has won. The winner is worked out again
  // because the earlier result belongs to the old score.
  tdm.DeltaScore = 8;
  EXPECT_FALSE(MatchEnd::LocalPlayerWon(tdm, MatchEnd::GetWinner(tdm, data), twinA));
  EXPECT_FALSE(MatchEnd::LocalPlayerWon(tdm, MatchEnd::GetWinner(tdm, data), twinB));
}

}  // namespace
}  // namespace zorn::game::testing
