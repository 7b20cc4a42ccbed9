// The bot-quality report over a short seeded match: with pilots beside the
// bots every figure has something to count, and what it counts agrees with
// the match's own account.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/headless_bot_report.h"
#include "platform/engine/log.h"
#include "tests/scenario/bot_scenario.h"

namespace zorn::app::bots {
namespace {

TEST(BotReport, AMatchWithPilotsFillsEveryFigure) {
  engine::LogCapture log;
  HeadlessMatchOptions options = BotOptions(8, 3);
  options.waitForPlayers = 2;
  options.botSkill = "hard";
  std::unique_ptr<HeadlessMatch> match = MakeMatch(options);
  match->addClient();
  match->addClient();
  BotQualityReport report(*match);
  for (int i = 0; i < static_cast<int>(90.0 / HeadlessMatch::kFrame); ++i) {
    match->run(HeadlessMatch::kFrame);
    report.sample();
  }
  const BotQualityReport::Figures f = report.figures();
  ASSERT_EQ(f.killsPerMinute.size(), 1u) << "one round under way";
  EXPECT_GT(f.killsPerMinute[0], 0.0);
  // Two pilots took two of the eight seats.
  EXPECT_EQ(f.botKills.size(), 6u);
  int botKills = 0;
  for (const auto& [name, kills] : f.botKills) botKills += kills;
  int botKillLines = 0;
  for (const HeadlessKill& kill : match->kills())
    if (kill.killer.starts_with("BOT ") && !kill.victim.empty()) ++botKillLines;
  // Team kills and kills of a bot whose seat a pilot took show in the feed only.
  EXPECT_GT(botKills, 0);
  EXPECT_LE(botKills, botKillLines);
  EXPECT_GT(f.aliveSeconds, 6 * 45.0);
  EXPECT_GT(f.walkableCells, 100);
  EXPECT_GT(f.visitedCells, 10);
  EXPECT_LE(f.visitedCells, f.walkableCells);
  EXPECT_LE(f.visitedBlocks, f.walkableBlocks);
  EXPECT_GT(f.shots, 50);
  EXPECT_LE(f.liveShots, f.shots);
  EXPECT_GT(f.hits, 0);
  EXPECT_LE(f.hitRanges.size(), static_cast<std::size_t>(f.hits));
  EXPECT_TRUE(std::is_sorted(f.hitRanges.begin(), f.hitRanges.end()));
  EXPECT_EQ(f.off90, 0) << "bots turn before they fire";
  EXPECT_GT(f.humanShots, 0);
  EXPECT_GT(f.humanEnemyShare, 0.1);
  EXPECT_LT(f.humanEnemyShare, 0.6);
  EXPECT_GT(f.pilotsKilledBots + f.botsKilledPilots, 0);

  const std::vector<std::string> lines = report.lines();
  for (const char* label :
       {"bot report:", "kills per minute: round 1", "kills per bot: BOT ",
        "standing still:", "blocked:", "coverage:", "time share per 10 m block", "hit range: p10",
        "hits per bullet", "shots off facing:", "shots at humans:", "bots killed pilots"}) {
    SCOPED_TRACE(label);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(label) != std::string::npos;
    }));
  }
}

}  // namespace
}  // namespace zorn::app::bots
