// A match's beginning and end as `zorn match` plays it: rounds end on the
// kill limit and on the clock with the right winner, restart after the
// countdown, or end on the results screen with rewards and coins; an idle
// or kicked player ends up in the lobby with its notice; every client's
// round clock agrees with the master's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/headless_match.h"
#include "game/config/ks_GameData.h"
#include "game/hud/ks_KillFeedUI.h"
#include "game/hud/ks_PlayerScoreboardUI.h"
#include "game/hud/ks_PlayerUIBank.h"
#include "game/hud/ks_UIReferences.h"
#include "game/match/MatchTypes.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameFinish.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoGame.h"
#include "game/match/ks_RoomMenu.h"
#include "game/match/ks_RoundTime.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/ui/text.h"

namespace zorn::app {
namespace {

using engine::Ref;
using engine::World;
using game::ks_RoundTime;

// The round's finish countdown. [s]
constexpr double kCountdown = ks_RoundTime::kCountdown;
// Clients read one synchronised clock; they differ by its sync error. [s]
constexpr float kClockAgreement = 0.1f;

// What a test may vary about its room. With oneMatch the first round ends on the results screen,
// without it a new round follows. gameData, when set, changes the game's settings for that match.
struct RoomSetup {
  const char* mode = "TDM";
  int players = 2;
  int roundSeconds = 600;
  int maxKills = 0;
  bool oneMatch = true;
  std::function<void(game::ks_GameData&)> gameData;
};

RoomSetup Room(const char* mode, int players, int roundSeconds = 600) {
  RoomSetup setup;
  setup.mode = mode;
  setup.players = players;
  setup.roundSeconds = roundSeconds;
  return setup;
}

// The match keeps the pointer to `lines` in its print callback, so the vector must outlive it. The
// tests pass the fixture's lines_, and their match is a local that is destroyed first.
std::unique_ptr<HeadlessMatch> Start(const RoomSetup& setup, std::vector<std::string>* lines) {
  HeadlessMatchOptions options;
  options.map = "arena";
  options.mode = setup.mode;
  options.seed = 2;
  // The room waits for exactly as many players as are added below.
  options.waitForPlayers = setup.players;
  options.roundSeconds = setup.roundSeconds;
  options.maxKills = setup.maxKills;
  options.oneMatch = setup.oneMatch;
  options.gameData = setup.gameData;
  options.print = [lines](const std::string& line) { lines->push_back(line); };
  HeadlessMatch::Made made = HeadlessMatch::make(std::move(options));
  EXPECT_TRUE(made.match) << made.error;
  // ASSERT cannot be used in a function that returns a value, so a failure is reported above and
  // null returned; each test then stops at its own ASSERT_TRUE(match).
  if (!made.match) return nullptr;
  for (int i = 0; i < setup.players; ++i) made.match->addClient();
  return std::move(made.match);
}

// The limit is in simulated seconds from now, not from the start of the match. The condition is
// tested before each frame, so one that already holds runs nothing, and once more after the last
// frame.
bool RunUntil(HeadlessMatch& match, double limit, const std::function<bool()>& done) {
  const double until = match.time() + limit;
  while (match.time() < until) {
    if (done()) return true;
    match.run(HeadlessMatch::kFrame);
  }
  return done();
}

// Instance() depends on the world in scope. The result can still be empty early in a match, which
// is why the clock test checks it before use.
Ref<ks_RoundTime> Timer(HeadlessMatch& match, int index) {
  World::Scope scope(match.world(index));
  return ks_RoundTime::Instance();
}

Ref<game::ks_GameFinish> Results(HeadlessMatch& match, int index) {
  return match.world(index).findObjectOfType<game::ks_GameFinish>(true);
}

// The winner the room's scores call for: the team ahead, or in the
// free-for-all the player with most kills; no one on a tie.
std::string ExpectedWinner(HeadlessMatch& match, const HeadlessMatch::RoundResult& round,
                           bool oneTeam) {
  // By teams: 2 to 1 for Delta gives "Delta", 2 to 2 gives "No One".
  if (!oneTeam)
    return round.delta > round.recon ? "Delta" : round.delta < round.recon ? "Recon" : "No One";
  std::string best;
  // Starts below zero so that a player without kills can lead too; a board of zeros then ends
  // level and gives "No One".
  int kills = -1;
  bool level = false;
  for (const HeadlessMatch::ScoreRow& row : match.scoreboard()) {
    if (row.kills > kills) {
      best = row.name;
      kills = row.kills;
      // A new leader clears an earlier tie. Kills of 2, 2, 3 are level after the second row, but
      // the third wins alone; 3, 2, 3 stays level at the end.
      level = false;
    } else if (row.kills == kills) {
      level = true;
    }
  }
  return level ? "No One" : best;
}

// Each test builds its own match as a local, so log_ and lines_ outlive it and hold the output of
// one test only.
class RoundFlow : public ::testing::Test {
 protected:
  engine::LogCapture log_;
  std::vector<std::string> lines_;
};

TEST_F(RoundFlow, TheKillLimitEndsTheRoundInEveryModeWithItsWinner) {
  struct Case {
    const char* mode;
    int players;
    int limit;
  };
  for (const Case& c : {Case{"TDM", 4, 2}, Case{"FFA", 4, 2}, Case{"DM", 4, 2}}) {
    SCOPED_TRACE(c.mode);
    RoomSetup setup = Room(c.mode, c.players);
    setup.maxKills = c.limit;
    std::unique_ptr<HeadlessMatch> match = Start(setup, &lines_);
    ASSERT_TRUE(match);
    // 150 s is far below the 600 s of the round, so the clock cannot be what ends it.
    ASSERT_TRUE(RunUntil(*match, 150.0, [&] { return !match->rounds().empty(); }));
    // Copied, and compared with the scoreboard before the match runs on, so that result and scores
    // belong to the same moment.
    const HeadlessMatch::RoundResult round = match->rounds().front();
    EXPECT_TRUE(round.killLimit);
    // Only FFA is judged by single players. DM is judged by team scores here, as TDM is.
    const bool oneTeam = std::string(c.mode) == "FFA";
    if (oneTeam)
      EXPECT_GE(round.leaderKills, c.limit);
    else
      EXPECT_GE(std::max(round.delta, round.recon), c.limit);
    EXPECT_EQ(round.winner, ExpectedWinner(*match, round, oneTeam));
    // ExpectedWinner would also accept a tie, so a round won on kills has to rule that out
    // separately.
    EXPECT_NE(round.winner, "No One");
    // Every client sees the finish.
    match->run(0.5);
    for (int i = 0; i < c.players; ++i) {
      EXPECT_EQ(match->manager(i)->GameMatchState, game::MatchState::Finishing) << i;
      EXPECT_TRUE(Timer(*match, i)->isFinish) << i;
    }
  }
}

TEST_F(RoundFlow, TheClockEndsTheRoundWithTheWinnerOfTheScores) {
  for (const char* mode : {"TDM", "FFA"}) {
    SCOPED_TRACE(mode);
    std::unique_ptr<HeadlessMatch> match = Start(Room(mode, 2, 20), &lines_);
    ASSERT_TRUE(match);
    // The clock starts when the timer is initialised and not when the match is made, so the start
    // is measured here. If it is ready at 0.5 s, the 20 s round must end near 20.5 s.
    ASSERT_TRUE(RunUntil(*match, 2.0, [&] {
      Ref<ks_RoundTime> timer = Timer(*match, 0);
      return timer && timer->Initialized;
    }));
    const double startedAt = match->time();
    ASSERT_TRUE(RunUntil(*match, 30.0, [&] { return !match->rounds().empty(); }));
    const HeadlessMatch::RoundResult round = match->rounds().front();
    EXPECT_FALSE(round.killLimit);
    EXPECT_NEAR(round.at, startedAt + 20.0, 0.2);
    EXPECT_EQ(round.winner, ExpectedWinner(*match, round, std::string(mode) == "FFA"));
  }
}

TEST_F(RoundFlow, RoundPlayRestartsAfterTheCountdown) {
  RoomSetup setup = Room("TDM", 2, 15);
  // Without this the match would end on the results screen and no second round would come.
  setup.oneMatch = false;
  std::unique_ptr<HeadlessMatch> match = Start(setup, &lines_);
  ASSERT_TRUE(match);
  ASSERT_TRUE(RunUntil(*match, 20.0, [&] { return !match->rounds().empty(); }));
  const double firstEnd = match->rounds().front().at;

  // Nobody plays during the countdown; after it everyone is back for the
  // new round with fresh scores and a full clock.
  match->run(kCountdown - 1.0);
  // One second of the countdown is left, so the round must still count as finished.
  EXPECT_TRUE(Timer(*match, 0)->isFinish);
  // Both players must have a body again and both clocks must be running; one client alone would
  // not show that the restart reached everyone.
  ASSERT_TRUE(RunUntil(*match, 5.0, [&] {
    return match->ownPosition(0) && match->ownPosition(1) && !Timer(*match, 0)->isFinish &&
           !Timer(*match, 1)->isFinish;
  }));
  EXPECT_NEAR(match->time(), firstEnd + kCountdown, 1.0);
  match->run(1.0);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(Timer(*match, i)->isFinish);
    // About 14 of the 15 s are left one second into the new round. A clock that had not been set
    // anew would show far less.
    EXPECT_GT(Timer(*match, i)->CurrentTime, 12.0f);
    EXPECT_TRUE(match->ownPosition(i));
  }
  // The restart clears the scores but must leave the players in their teams.
  for (const HeadlessMatch::ScoreRow& row : match->scoreboard()) {
    EXPECT_EQ(row.deaths, 0) << row.name;
    EXPECT_NE(row.team, "None") << row.name;
  }
  // The new round runs its whole length again.
  ASSERT_TRUE(RunUntil(*match, 20.0, [&] { return match->rounds().size() == 2; }));
  // The second round is timed from the first one's end: the countdown, then the full 15 s.
  EXPECT_NEAR(match->rounds()[1].at, firstEnd + kCountdown + 15.0, 1.0);
}

TEST_F(RoundFlow, OneMatchShowsTheResultsWithRewardsAndStoresTheCoins) {
  // Cheap coins, so a short match earns some.
  RoomSetup setup = Room("TDM", 2, 20);
  setup.gameData = [](game::ks_GameData& data) { data.VirtualCoins.CoinScoreValue = 10; };
  std::unique_ptr<HeadlessMatch> match = Start(setup, &lines_);
  ASSERT_TRUE(match);
  ASSERT_TRUE(RunUntil(*match, 30.0, [&] { return !match->rounds().empty(); }));
  // The results come up when the countdown is over, so the match runs one second past it.
  match->run(kCountdown + 1.0);

  const std::vector<HeadlessMatch::ResultRow> rows = match->results();
  // One row for each client, in client order: the loop compares row i with the results screen of
  // client i.
  ASSERT_EQ(rows.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    Ref<game::ks_GameFinish> finish = Results(*match, i);
    ASSERT_TRUE(finish);
    EXPECT_TRUE(finish->Collected);
    EXPECT_TRUE(finish->Shown);
    ASSERT_TRUE(finish->Content);
    EXPECT_TRUE(finish->Content->activeSelf());
    const game::MatchResults& r = finish->Results;
    EXPECT_EQ(r.Score, rows[i].score.score);
    EXPECT_EQ(r.Kills, rows[i].score.kills);
    EXPECT_GT(r.TimeBonus, 0);
    // Kills have no term of their own in the total, which is time bonus, score and win bonus.
    EXPECT_EQ(r.Total, r.TimeBonus + r.Score + r.WinBonus);
    // One coin for every 10 points set above, rounded down: a total of 257 gives 25 coins. The
    // stored amount below must be equal to it, so paying twice would show as double.
    EXPECT_EQ(r.Coins, r.Total / 10);
    // Stored once, in the client's own store.
    EXPECT_EQ(rows[i].coins, r.Coins);
  }
  const std::vector<std::string> table = match->resultsLines();
  // A line with the teams, a line of headings and one for each of the two players.
  ASSERT_GE(table.size(), 4u);
  EXPECT_NE(table[0].find("Delta"), std::string::npos);
  EXPECT_NE(table[1].find("coins"), std::string::npos);
}

TEST_F(RoundFlow, AnIdlePlayerIsRemovedAndAKickedOneToldInTheLobby) {
  RoomSetup setup = Room("TDM", 3);
  setup.gameData = [](game::ks_GameData& data) {
    data.DetectAFK = true;
    // Short enough to wait for. The 14 s allowed below leave two seconds for the removal itself.
    data.AFKTimeLimit = 12.0f;
  };
  std::unique_ptr<HeadlessMatch> match = Start(setup, &lines_);
  ASSERT_TRUE(match);
  ASSERT_TRUE(match->runUntilSpawned(5.0));
  // Without its script client 2 gives no input and becomes idle. The other two keep theirs, which
  // is what keeps them in the room.
  match->setScripted(2, false);
  ASSERT_TRUE(RunUntil(*match, 14.0, [&] { return match->isInLobby(2); }));
  // Time for the removed client to load the menu scene and receive its notice.
  match->run(3.0);
  EXPECT_EQ(match->world(2).activeSceneName(), "MainMenu");
  EXPECT_EQ(match->lobbyNotices(2),
            std::vector<std::string>{"removed from the room for being idle"});
  // The ones on the controls stay.
  EXPECT_FALSE(match->isInLobby(0));
  EXPECT_FALSE(match->isInLobby(1));

  // The master's kick entry sends the player to the lobby with its notice.
  {
    World::Scope scope(match->world(0));
    // The master looks the player up in its own list. Client 1's actor number is what the two
    // clients share; the player object of client 1 belongs to client 1 alone.
    const net::Player* target =
        match->client(0).player(match->client(1).localPlayer()->actorNumber);
    ASSERT_NE(target, nullptr);
    game::ks_NexoGame::Instance()->KickPlayer(*target);
  }
  ASSERT_TRUE(
      RunUntil(*match, 5.0, [&] { return match->world(1).activeSceneName() == "MainMenu"; }));
  // Client 1 was still being played by its script, so the single notice must be the kick and not
  // the one for being idle.
  EXPECT_EQ(match->lobbyNotices(1), std::vector<std::string>{"kicked from the room"});
  EXPECT_FALSE(match->isInLobby(0));
}

TEST_F(RoundFlow, EveryClockFollowsTheMastersALateJoinersAndAfterARestamp) {
  std::unique_ptr<HeadlessMatch> match = Start(Room("TDM", 2, 120), &lines_);
  ASSERT_TRUE(match);
  // The joiner has to arrive well into the round: a clock that began afresh at 120 s would then be
  // more than 10 s off.
  match->run(12.0);
  match->addClient();
  ASSERT_TRUE(match->runUntilSpawned(5.0));
  match->run(1.0);
  // The master's clock is held to the expected time within 1 s, which takes in the delay of the
  // start. The others are held to the master's within 0.1 s, so a shared offset is allowed but a
  // clock of their own is not.
  auto expectAgreement = [&](float expected) {
    const float master = Timer(*match, 0)->CurrentTime;
    EXPECT_NEAR(master, expected, 1.0f);
    for (int i = 1; i < 3; ++i) {
      EXPECT_TRUE(Timer(*match, i)->Initialized) << i;
      EXPECT_NEAR(Timer(*match, i)->CurrentTime, master, kClockAgreement) << i;
    }
  };
  // The match's time runs from its creation, so at 14 s the clock should show about 106.
  expectAgreement(120.0f - static_cast<float>(match->time()));

  // The master stamps a new start: every clock follows it.
  {
    World::Scope scope(match->world(0));
    Timer(*match, 0)->Refresh();
  }
  match->run(1.0);
  // One second after the new start, 119 of the 120 s remain on all three clocks, the late joiner's
  // included.
  expectAgreement(119.0f);
}

}  // namespace
}  // namespace zorn::app

namespace zorn::app {
namespace {

TEST_F(RoundFlow, EveryHudShowsTheKillTheScoresAndTheClock) {
  RoomSetup setup = Room("TDM", 2, 300);
  // The first kill ends the round, so the first entry in kills() is the one the feeds should be
  // showing.
  setup.maxKills = 1;
  std::unique_ptr<HeadlessMatch> match = Start(setup, &lines_);
  ASSERT_TRUE(match);
  // Two pilots walking the arena between spawns and kits may take most of
  // the round to meet.
  ASSERT_TRUE(RunUntil(*match, 290.0, [&] { return !match->rounds().empty(); }));
  match->run(1.0);
  ASSERT_FALSE(match->kills().empty());
  // References into the match's own lists, which is fine because the match does not run again in
  // this test.
  const HeadlessKill& kill = match->kills().front();
  // find() succeeds at once for an empty string, so without this check a missing victim name would
  // pass as shown.
  ASSERT_FALSE(kill.victim.empty());
  const HeadlessMatch::RoundResult& round = match->rounds().front();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    World& world = match->world(i);
    // One line of the feed must name both killer and victim; the two names on separate lines do
    // not count.
    bool shown = false;
    for (const Ref<game::ks_KillFeedUI>& line : world.findObjectsOfType<game::ks_KillFeedUI>())
      shown |= line->KillerText && line->KilledText &&
               line->KillerText->plainText().find(kill.killer) != std::string::npos &&
               line->KilledText->plainText().find(kill.victim) != std::string::npos;
    EXPECT_TRUE(shown);
    // Needed for Instance() below. The search above did without it, as it was made on the world
    // directly.
    World::Scope scope(world);
    Ref<game::ks_UIReferences> hud = game::ks_UIReferences::Instance();
    ASSERT_TRUE(hud);
    game::ks_PlayerUIBank* bank = hud->PlayerUI();
    ASSERT_NE(bank, nullptr);
    ASSERT_TRUE(bank->Team1ScoreText && bank->Team2ScoreText && bank->TimeText);
    EXPECT_NE(bank->Team1ScoreText->plainText().find(std::to_string(round.delta)),
              std::string::npos);
    EXPECT_NE(bank->Team2ScoreText->plainText().find(std::to_string(round.recon)),
              std::string::npos);
    // Minutes and seconds with a colon take five characters, as in 04:10.
    EXPECT_EQ(bank->TimeText->plainText().size(), 5u) << bank->TimeText->plainText();
    EXPECT_GE(world.findObjectsOfType<game::ks_PlayerScoreboardUI>(true).size(), 2u);
    // The ammunition counter on the weapon root writes the held gun's rounds.
    if (match->ownPosition(i)) {
      ASSERT_TRUE(bank->AmmoText);
      EXPECT_FALSE(bank->AmmoText->plainText().empty());
    }
  }
}

}  // namespace
}  // namespace zorn::app

namespace zorn::app {
namespace {

// The room menu's suicide reaches the player's own damage manager: the
// player dies once, on every client, and no kill is credited.
TEST_F(RoundFlow, SuicideFromTheRoomMenuKillsThePlayerThroughItsDamageManager) {
  std::unique_ptr<HeadlessMatch> match = Start(Room("TDM", 2), &lines_);
  ASSERT_TRUE(match);
  ASSERT_TRUE(match->runUntilSpawned(10.0));
  // Stops the scripts of all clients, so that nobody is shot and the death counted below can only
  // be the suicide.
  match->setScripted(false);
  match->run(4.0);  // past the spawn protection
  {
    // The menu is found through the world in scope, so this is the suicide of client 0's player.
    World::Scope scope(match->world(0));
    Ref<game::ks_RoomMenu> menu = game::ks_RoomMenu::Instance();
    ASSERT_TRUE(menu);
    menu->Suicide();
  }
  match->run(1.0);
  for (int watcher = 0; watcher < 2; ++watcher) {
    // Each client keeps its own player objects, so the victim is looked up in the watcher's list
    // by actor number and its deaths are read from that copy. The first entry only serves as a
    // start for the search.
    const net::Player* victim = match->client(watcher).players().front();
    for (const net::Player* p : match->client(watcher).players())
      if (p->actorNumber == match->client(0).localPlayer()->actorNumber) victim = p;
    // Exactly one: damage applied a second time would count the same suicide as two deaths.
    EXPECT_EQ(game::PlayerProperties::GetDeaths(*victim), 1) << watcher;
  }
  for (const HeadlessMatch::ScoreRow& row : match->scoreboard()) EXPECT_EQ(row.kills, 0);
}

}  // namespace
}  // namespace zorn::app
