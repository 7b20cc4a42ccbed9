// Bots of a room made with bots: the master client makes them, every client
// sees the same bots under the same names and teams, and when the master
// leaves the next master takes them over.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/bots/ks_AIShooterHealth.h"
#include "platform/engine/log.h"
#include "platform/net/client.h"
#include "tests/scenario/bot_scenario.h"

namespace zorn::app::bots {
namespace {

using engine::Vector3;
using game::Team;

// A copy trails the master's bot by the link's latency and the stream's
// interval, and closes the gap at a share per second. [m]
constexpr float kCopyTolerance = 2.5f;

void ExpectSameBots(HeadlessMatch& match, int master, int other) {
  const std::vector<HeadlessMatch::BotSeen> mine = LiveBots(match, master);
  const std::vector<HeadlessMatch::BotSeen> theirs = LiveBots(match, other);
  ASSERT_EQ(theirs.size(), mine.size()) << "client " << other;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    SCOPED_TRACE(mine[i].name);
    EXPECT_EQ(theirs[i].viewId, mine[i].viewId);
    EXPECT_EQ(theirs[i].name, mine[i].name);
    EXPECT_EQ(theirs[i].team, mine[i].team);
    EXPECT_LT(engine::distance(theirs[i].position, mine[i].position), kCopyTolerance);
  }
}

struct SpawnCase {
  const char* mode;
  int bots;
  int delta;  // bots per team; the one-team mode has every bot on None
  int recon;
  int none;
};

class BotSpawnTest : public ::testing::TestWithParam<SpawnCase> {
 protected:
  engine::LogCapture log_;
};

TEST_P(BotSpawnTest, TheMasterMakesTheBotsAndEveryClientSeesThem) {
  const SpawnCase& c = GetParam();
  std::unique_ptr<HeadlessMatch> match = MakeMatch(BotOptions(c.bots, 7, c.mode));
  for (int i = 0; i < 3; ++i) match->addClient(Role::Host);
  ASSERT_TRUE(match->runUntilSpawned(6.0));
  match->run(3.0);

  // Counted from the records: with the guns' full damage a bot may already be down.
  const std::vector<HeadlessMatch::BotSeen> made = LiveBots(*match, 0);
  const std::vector<HeadlessMatch::BotRow> records = match->botRows(0);
  std::map<Team, int> teams;
  std::set<std::string> names;
  for (const HeadlessMatch::BotRow& bot : records) {
    ++teams[bot.team];
    EXPECT_TRUE(bot.name.starts_with("BOT ")) << bot.name;
    names.insert(bot.name);
  }
  EXPECT_EQ(names.size(), records.size()) << "names are unique";
  EXPECT_EQ(teams[Team::Delta], c.delta);
  EXPECT_EQ(teams[Team::Recon], c.recon);
  EXPECT_EQ(teams[Team::None], c.none);
  for (int i : {1, 2}) {
    ExpectSameBots(*match, 0, i);
    // Every client holds the same records, by name and team.
    const std::vector<HeadlessMatch::BotRow> rows = match->botRows(i);
    ASSERT_EQ(rows.size(), records.size()) << i;
    for (const HeadlessMatch::BotSeen& bot : made) {
      const std::optional<HeadlessMatch::BotRow> row = RowOf(rows, bot.name);
      ASSERT_TRUE(row) << bot.name;
      EXPECT_EQ(row->team, bot.team);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, BotSpawnTest,
                         ::testing::Values(SpawnCase{"TDM", 4, 2, 2, 0},
                                           // An odd seat count leaves one seat without a bot.
                                           SpawnCase{"TDM", 5, 2, 2, 0},
                                           SpawnCase{"FFA", 3, 0, 0, 3}));

TEST(BotLateJoiner, TakesTheBotsWithTheirNamesTeamsAndCurrentCounts) {
  engine::LogCapture log;
  std::unique_ptr<HeadlessMatch> match = MakeMatch(BotOptions(6, 4));
  match->addClient(Role::Host);
  match->run(45.0);
  const std::vector<HeadlessMatch::BotRow> rows = match->botRows(0);
  int deaths = 0;
  for (const HeadlessMatch::BotRow& row : rows) deaths += row.deaths;
  ASSERT_GT(deaths, 0) << "the bots have fought before the joiner comes";

  match->addClient(Role::Host);
  ASSERT_TRUE(match->runUntilSpawned(6.0));
  match->run(1.0);
  ExpectSameBots(*match, 0, 1);
  const std::vector<HeadlessMatch::BotRow> mine = match->botRows(0);
  const std::vector<HeadlessMatch::BotRow> theirs = match->botRows(1);
  ASSERT_EQ(theirs.size(), mine.size());
  for (std::size_t i = 0; i < mine.size(); ++i) {
    SCOPED_TRACE(mine[i].name);
    EXPECT_EQ(theirs[i].name, mine[i].name);
    EXPECT_EQ(theirs[i].team, mine[i].team);
    EXPECT_EQ(theirs[i].kills, mine[i].kills);
    EXPECT_EQ(theirs[i].deaths, mine[i].deaths);
    EXPECT_EQ(theirs[i].score, mine[i].score);
  }
}

TEST(BotMasterSwitch, TheNextMasterTakesTheBotsOverAndTheyCarryOn) {
  engine::LogCapture log;
  std::unique_ptr<HeadlessMatch> match = MakeMatch(BotOptions(4));
  for (int i = 0; i < 3; ++i) match->addClient(Role::Host);
  ASSERT_TRUE(match->runUntilSpawned(6.0));
  match->run(3.0);
  ASSERT_EQ(LiveBots(*match, 0).size(), 4u);

  match->disconnect(0);
  match->run(1.0);
  ASSERT_TRUE(match->client(1).isMasterClient());
  const std::vector<HeadlessMatch::BotSeen> before = LiveBots(*match, 1);
  ASSERT_EQ(before.size(), 4u);
  match->run(4.0);
  // They still walk, driven by the new master, and the last client follows.
  const std::vector<HeadlessMatch::BotSeen> after = LiveBots(*match, 1);
  ASSERT_EQ(after.size(), 4u);
  float moved = 0.0f;
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].viewId, before[i].viewId);
    moved = std::max(moved, engine::distance(after[i].position, before[i].position));
  }
  EXPECT_GT(moved, 1.0f);
  ExpectSameBots(*match, 1, 2);

  // A bot that dies under the new master comes back under its name.
  const HeadlessMatch::BotSeen victim = after[0];
  const HeadlessMatch::BotSeen* killer = nullptr;
  for (const HeadlessMatch::BotSeen& bot : after)
    if (bot.team != victim.team) killer = &bot;
  ASSERT_NE(killer, nullptr);
  {
    engine::World::Scope scope(match->world(1));
    engine::Ref<game::ks_AIShooterAgent> agent = AgentOf(*match, 1, victim.viewId);
    ASSERT_TRUE(agent && agent->AIHealth);
    agent->AIHealth->DoDamage(100, "Kestrel Carbine", killer->position, killer->viewId, true,
                              killer->team, false);
  }
  match->run(1.0);
  for (int i : {1, 2}) {
    const std::optional<HeadlessMatch::BotRow> row = RowOf(match->botRows(i), victim.name);
    ASSERT_TRUE(row) << i;
    EXPECT_EQ(row->deaths, 1) << i;
  }
  match->run(6.0);
  for (int i : {1, 2}) {
    const std::vector<HeadlessMatch::BotSeen> live = LiveBots(*match, i);
    const auto back = std::find_if(live.begin(), live.end(),
                                   [&](const auto& bot) { return bot.name == victim.name; });
    ASSERT_NE(back, live.end()) << "client " << i << " misses " << victim.name;
    EXPECT_NE(back->viewId, victim.viewId) << "a new object";
    EXPECT_EQ(back->team, victim.team);
  }
}

}  // namespace
}  // namespace zorn::app::bots
