// A seeded match pinned line by line: the first kills of two pilots and eight
// bots, with their times. Every random draw of bots and pilots goes through
// engine::Random, so these lines are the same with any compiler and standard
// library; a change to what is drawn, or in which order, shows here first.
// When such a change is meant, play the match again and pin the new lines:
//   ./zorn match --players 2 --bots 8 --time 120 --kills 0 --seed 1

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/headless_kill_feed.h"
#include "platform/engine/log.h"
#include "tests/scenario/bot_scenario.h"

namespace zorn::app::bots {
namespace {

// The printed kill lines ("[  6.88s] Player 1 [Kestrel Carbine] BOT Oscar") of
// the first `seconds` of the match.
std::vector<std::string> KillLines(std::uint32_t seed, double seconds) {
  HeadlessMatchOptions options = BotOptions(8, seed);
  options.roundSeconds = 120;
  options.waitForPlayers = 2;
  std::vector<std::string> printed;
  std::unique_ptr<HeadlessMatch> match = MakeMatch(options, &printed);
  match->addClient();
  match->addClient();
  match->run(seconds);
  std::vector<std::string> kills;
  std::size_t next = 0;
  const std::vector<HeadlessKill>& feed = match->kills();
  for (const std::string& line : printed) {
    if (next == feed.size()) break;
    const std::size_t text = line.find("] ");
    if (line.starts_with("[") && text != std::string::npos &&
        line.substr(text + 2) == KillLine(feed[next])) {
      kills.push_back(line);
      ++next;
    }
  }
  EXPECT_EQ(next, feed.size()) << "every kill is printed once, in order";
  return kills;
}

TEST(SeededMatch, TheFirstKillsOfASeedAreTheseLinesAtTheseTimes) {
  engine::LogCapture log;
  const std::vector<std::string> kills = KillLines(1, 40.0);
  const std::vector<std::string> pinned = {
      "[  10.93s] BOT Sofia [Bulwark LMG] BOT Viktor",
      "[  12.57s] BOT Bruno [Kestrel Carbine] BOT Hugo",
      "[  12.58s] BOT Hugo [Hornet SMG] BOT Bruno",
      "[  16.68s] Player 2 [Longbow Sniper] BOT Carlos (headshot)",
      "[  21.50s] BOT Sofia [Bulwark LMG] Player 1",
      "[  25.38s] BOT Sofia [Bulwark LMG] BOT Henry",
      "[  26.47s] BOT Carlos [Kestrel Carbine] BOT Sofia",
      "[  29.77s] BOT Rosa [Bulwark LMG] BOT Carlos",
      "[  31.67s] BOT Viktor [Bulwark LMG] BOT Rosa",
      "[  32.42s] Player 1 [Kestrel Carbine] BOT Oscar (headshot)",
      "[  33.07s] BOT Bruno [Hornet SMG] BOT Viktor",
      "[  39.63s] BOT Sofia [Bulwark LMG] BOT Henry",
  };

  EXPECT_EQ(kills, pinned);
}

}  // namespace
}  // namespace zorn::app::bots
