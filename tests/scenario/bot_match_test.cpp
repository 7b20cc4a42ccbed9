// Whole matches of bots watched by a host: the round runs on the clock to
// the results, both teams score, and a seed replays the same match.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/match/ks_RoundTime.h"
#include "platform/engine/log.h"
#include "tests/scenario/bot_scenario.h"

namespace zorn::app::bots {
namespace {

using game::Team;

// The finish countdown and a moment on the results screen. [s]
constexpr double kAfterRound = 11.0;

struct Played {
  std::vector<std::tuple<std::string, std::string, std::string>> kills;
  std::vector<HeadlessMatch::BotRow> rows;
  std::vector<engine::Vector3> positions;
  std::pair<int, int> scores;
  std::vector<HeadlessMatch::RoundResult> rounds;
  std::vector<std::string> results;
};

Played Play(std::uint32_t seed, int roundSeconds, double seconds) {
  HeadlessMatchOptions options = BotOptions(8, seed);
  options.roundSeconds = roundSeconds;
  std::unique_ptr<HeadlessMatch> match = MakeMatch(options);
  match->addClient(Role::Host);
  match->run(seconds);
  Played played;
  for (const HeadlessKill& kill : match->kills())
    played.kills.emplace_back(kill.killer, kill.victim, kill.weapon);
  played.rows = match->botRows();
  for (const HeadlessMatch::BotSeen& bot : match->bots(0)) played.positions.push_back(bot.position);
  played.scores = match->teamScores();
  played.rounds = match->rounds();
  played.results = match->resultsLines();
  return played;
}

TEST(BotMatch, EightBotsPlayARoundToTheResultsWithKillsOnBothTeams) {
  engine::LogCapture log;
  constexpr int kRound = 60;
  const Played played = Play(3, kRound, 4.0 + kRound + kAfterRound);

  ASSERT_EQ(played.rounds.size(), 1u);
  EXPECT_FALSE(played.rounds[0].killLimit);
  EXPECT_EQ(played.rows.size(), 8u);
  std::set<std::string> delta;
  std::set<std::string> recon;
  for (const HeadlessMatch::BotRow& row : played.rows)
    (row.team == Team::Delta ? delta : recon).insert(row.name);
  int deltaKills = 0;
  int reconKills = 0;
  for (const auto& [killer, victim, weapon] : played.kills) {
    deltaKills += delta.contains(killer);
    reconKills += recon.contains(killer);
  }
  EXPECT_GT(deltaKills, 0);
  EXPECT_GT(reconKills, 0);
  // Each death counts once, on the master: a Recon bot's death is a point
  // for Delta and the other way round, and no kill is without its death.
  int deltaDeaths = 0;
  int reconDeaths = 0;
  int recordKills = 0;
  for (const HeadlessMatch::BotRow& row : played.rows) {
    (row.team == Team::Delta ? deltaDeaths : reconDeaths) += row.deaths;
    recordKills += row.kills;
  }
  EXPECT_EQ(played.scores, std::make_pair(reconDeaths, deltaDeaths));
  EXPECT_EQ(recordKills, deltaKills + reconKills);
  EXPECT_LE(recordKills, deltaDeaths + reconDeaths);
  // The results: the team scores, then a row per bot.
  ASSERT_GE(played.results.size(), 10u);
  EXPECT_EQ(played.results[0],
            fmt::format("Delta {} : {} Recon", played.scores.first, played.scores.second));
}

// The round's end stops the bots' fire and damage and a new round must start
// them again, with the counts of the last round gone: in TDM every round has
// kills, and a free-for-all round ends when a bot makes the limit's kills in
// that round, not on the counts it brought along.
TEST(BotMatch, EveryRoundStartsFromScratchForTheBots) {
  struct Case {
    const char* mode;
    int roundSeconds;
    int limit;
  };
  for (const Case& c : {Case{"TDM", 40, 0}, Case{"FFA", 120, 2}}) {
    SCOPED_TRACE(c.mode);
    engine::LogCapture log;
    HeadlessMatchOptions options = BotOptions(8, 3, c.mode);
    options.roundSeconds = c.roundSeconds;
    options.maxKills = c.limit;
    options.oneMatch = false;
    std::unique_ptr<HeadlessMatch> match = MakeMatch(options);
    match->addClient(Role::Host);
    for (int i = 0; i < 3 * (c.roundSeconds + 20) && match->rounds().size() < 3; ++i)
      match->run(1.0);
    ASSERT_EQ(match->rounds().size(), 3u);
    double roundStart = 0.0;
    for (const HeadlessMatch::RoundResult& round : match->rounds()) {
      SCOPED_TRACE(round.round);
      // Kills end it, not the clock; a round that cannot end soon after its start.
      const double lasted = round.at - roundStart;
      roundStart = round.at + game::ks_RoundTime::kCountdown;
      if (c.limit > 0) {
        EXPECT_TRUE(round.killLimit);
        EXPECT_EQ(round.leaderKills, c.limit);
        EXPECT_LT(lasted, c.roundSeconds - 1.0);
        EXPECT_GT(lasted, 1.0);
      } else {
        EXPECT_FALSE(round.killLimit);
        EXPECT_GT(round.delta + round.recon, 0);
      }
    }
  }
}

TEST(BotMatch, ASeedReplaysTheSameMatch) {
  engine::LogCapture log;
  const Played first = Play(5, 600, 25.0);
  const Played again = Play(5, 600, 25.0);
  EXPECT_EQ(first.kills, again.kills);
  EXPECT_EQ(first.positions, again.positions);
  ASSERT_EQ(first.rows.size(), again.rows.size());
  for (std::size_t i = 0; i < first.rows.size(); ++i) {
    EXPECT_EQ(first.rows[i].name, again.rows[i].name);
    EXPECT_EQ(first.rows[i].kills, again.rows[i].kills);
  }
  // Another seed draws other names.
  const Played other = Play(6, 600, 25.0);
  auto namesOf = [](const Played& played) {
    std::vector<std::string> names;
    for (const HeadlessMatch::BotRow& row : played.rows) names.push_back(row.name);
    return names;
  };
  EXPECT_NE(namesOf(first), namesOf(other));
}

}  // namespace
}  // namespace zorn::app::bots
