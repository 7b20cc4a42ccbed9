// What `zorn match` refuses before it starts and the failures that end a run:
// round lengths that are not whole seconds, server addresses that are not a
// port on this machine, a client that never gets into the room and one that
// loses its connection.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/headless_match.h"
#include "app/headless_options.h"
#include "platform/engine/log.h"
#include "platform/net/client.h"

namespace zorn::app {
namespace {

TEST(MatchCommand, TheRoundLengthIsWholeSecondsInRange) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (const Case& c : {Case{"5", true}, Case{"3600", true}, Case{"1", true}, Case{"nan", false},
                        Case{"inf", false}, Case{"1.9", false}, Case{"0", false}, Case{"-5", false},
                        Case{"3601", false}, Case{"", false}, Case{"5s", false}}) {
    SCOPED_TRACE(c.text);
    const std::string why = CheckRoundSeconds(c.text);
    EXPECT_EQ(why.empty(), c.ok) << why;
  }
}

TEST(MatchCommand, AServerIsAPortOnThisMachine) {
  struct Case {
    const char* address;
    bool ok;
  };
  for (const Case& c :
       {Case{"127.0.0.1:7000", true}, Case{"127.0.0.1:1", true}, Case{"localhost:1", false},
        Case{"127.0.0.1:abc", false}, Case{"127.0.0.1:", false}, Case{"127.0.0.1:0", false},
        Case{"127.0.0.1:70000", false}, Case{"10.0.0.1:7000", false}, Case{"127.0.0.1", false}}) {
    SCOPED_TRACE(c.address);
    HeadlessMatchOptions options;
    options.server = c.address;
    const HeadlessMatch::Made made = HeadlessMatch::make(options);
    EXPECT_EQ(static_cast<bool>(made.match), c.ok) << made.error;
  }
}

// Nothing answers on the port: the client never gets in and the match says
// so within seconds instead of idling to its end.
TEST(MatchCommand, AClientThatNeverGetsIntoTheRoomFailsTheMatch) {
  engine::LogCapture log;
  HeadlessMatchOptions options;
  options.server = "127.0.0.1:9";
  HeadlessMatch::Made made = HeadlessMatch::make(options);
  ASSERT_TRUE(made.match) << made.error;
  made.match->addClient();
  while (!made.match->failure() && made.match->time() < 12.0) made.match->run(0.5);
  ASSERT_TRUE(made.match->failure());
  EXPECT_NE(made.match->failure()->find("did not get into the room"), std::string::npos);
  EXPECT_LT(made.match->time(), 10.0);
}

TEST(MatchCommand, ALostConnectionFailsTheMatchAndLeavingByChoiceDoesNot) {
  engine::LogCapture log;
  HeadlessMatchOptions options;
  options.waitForPlayers = 3;
  HeadlessMatch::Made made = HeadlessMatch::make(options);
  ASSERT_TRUE(made.match) << made.error;
  HeadlessMatch& match = *made.match;
  for (int i = 0; i < 3; ++i) match.addClient();
  ASSERT_TRUE(match.runUntilSpawned(20.0));
  EXPECT_FALSE(match.failure()) << *match.failure();
  match.disconnect(2);
  match.run(1.0);
  EXPECT_FALSE(match.failure()) << *match.failure();
  // Dropped from under it, as when the server goes away.
  match.client(1).disconnect();
  match.run(0.5);
  ASSERT_TRUE(match.failure());
  EXPECT_NE(match.failure()->find("Player 2 lost the connection"), std::string::npos);
}

// A match of two players, both spawned; none when they did not get that far.
std::unique_ptr<HeadlessMatch> SpawnedPair(HeadlessMatchOptions options) {
  HeadlessMatch::Made made = HeadlessMatch::make(std::move(options));
  if (!made.match) return nullptr;
  made.match->addClient();
  made.match->addClient();
  if (!made.match->runUntilSpawned(20.0)) return nullptr;
  return std::move(made.match);
}

// The relay goes down under a running match and comes back empty: every
// client says it lost the connection, gets back into the room (the master
// brings it back) and plays on, each copy of the others still following.
TEST(MatchCommand, ARelayRestartIsShownAndSurvived) {
  engine::LogCapture log;
  std::vector<std::string> lines;
  HeadlessMatchOptions options;
  options.waitForPlayers = 3;
  options.print = [&lines](const std::string& line) { lines.push_back(line); };
  HeadlessMatch::Made made = HeadlessMatch::make(options);
  ASSERT_TRUE(made.match) << made.error;
  HeadlessMatch& match = *made.match;
  for (int i = 0; i < 3; ++i) match.addClient();
  ASSERT_TRUE(match.runUntilSpawned(20.0));
  match.run(2.0);
  const auto saw = [&lines](const std::string& text) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  match.stopRelay();
  match.run(2.0);
  EXPECT_FALSE(match.failure()) << *match.failure();
  EXPECT_EQ(saw("lost the connection (server shut down): reconnecting"), 3);
  match.startRelay();
  match.run(4.0);
  EXPECT_FALSE(match.failure()) << *match.failure();
  EXPECT_EQ(saw("is back in room zorn-match as actor"), 3);
  EXPECT_EQ(saw("Player 1 is back in room zorn-match as actor 1"), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(match.isSpawned(i)) << i;
    EXPECT_FALSE(match.client(i).isReconnecting()) << i;
  }
  match.run(3.0);
  for (int owner = 0; owner < 3; ++owner) {
    for (int watcher = 0; watcher < 3; ++watcher) {
      if (owner == watcher || !match.ownPosition(owner)) continue;
      const std::optional<engine::Vector3> copy = match.copyPosition(watcher, owner);
      ASSERT_TRUE(copy) << watcher << " has no copy of " << owner;
      EXPECT_LT(engine::distance(*copy, *match.ownPosition(owner)), 1.5) << watcher << owner;
    }
  }
}

// A relay that never comes back fails the run once the clients give up.
TEST(MatchCommand, ARelayThatStaysDownFailsTheMatchWithinTheReconnectLimit) {
  engine::LogCapture log;
  const std::unique_ptr<HeadlessMatch> spawned = SpawnedPair({});
  ASSERT_TRUE(spawned);
  HeadlessMatch& match = *spawned;
  match.stopRelay();
  const double stopped = match.time();
  while (!match.failure() && match.time() < stopped + 30.0) match.run(0.5);
  ASSERT_TRUE(match.failure());
  EXPECT_NE(match.failure()->find("could not get back into room"), std::string::npos)
      << *match.failure();
  EXPECT_GT(match.time() - stopped, 19.0);
  EXPECT_LT(match.time() - stopped, 22.0);
}

TEST(MatchCommand, AForcedFinishIsNeverReportedAsTheClock) {
  engine::LogCapture log;
  std::vector<std::string> lines;
  HeadlessMatchOptions options;
  options.print = [&lines](const std::string& line) { lines.push_back(line); };
  const std::unique_ptr<HeadlessMatch> spawned = SpawnedPair(options);
  ASSERT_TRUE(spawned);
  HeadlessMatch& match = *spawned;
  match.finish();
  match.run(0.5);
  ASSERT_EQ(match.rounds().size(), 1u);
  EXPECT_TRUE(match.rounds()[0].forced);
  EXPECT_FALSE(match.rounds()[0].killLimit);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("round 1 over by force") != std::string::npos;
  }));
}

// DM kills never move the room's team scores: the results show the scores
// the round was decided by, the same as its end line.
TEST(MatchCommand, DeathmatchResultsShowTheScoresTheRoundEndedOn) {
  engine::LogCapture log;
  HeadlessMatchOptions options;
  options.mode = "DM";
  options.maxKills = 2;
  options.waitForPlayers = 4;
  HeadlessMatch::Made made = HeadlessMatch::make(options);
  ASSERT_TRUE(made.match) << made.error;
  HeadlessMatch& match = *made.match;
  for (int i = 0; i < 4; ++i) match.addClient();
  while (match.rounds().empty() && match.time() < 200.0) match.run(1.0);
  ASSERT_EQ(match.rounds().size(), 1u);
  const HeadlessMatch::RoundResult& round = match.rounds()[0];
  EXPECT_GE(std::max(round.delta, round.recon), 2);
  EXPECT_EQ(match.resultsLines().at(0), "Delta " + std::to_string(round.delta) + " : " +
                                            std::to_string(round.recon) + " Recon");
}

}  // namespace
}  // namespace zorn::app
