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
      "[  12.80s] BOT Hugo [Hornet SMG] BOT Oscar",
      "[  13.53s] BOT Bruno [Kestrel Carbine] BOT Henry",
      "[  14.30s] BOT Bruno [Kestrel Carbine] BOT Viktor",
      "[  15.37s] BOT Carlos [Kestrel Carbine] BOT Rosa",
      "[  15.95s] BOT Bruno [Kestrel Carbine] Player 1",
      "[  20.18s] Player 2 [Longbow Sniper] BOT Hugo",
      "[  21.75s] Player 1 [Kestrel Carbine] BOT Bruno (headshot)",
      "[  21.98s] Player 1 [Kestrel Carbine] BOT Sofia (headshot)",
      "[  24.38s] Player 2 [Longbow Sniper] BOT Henry",
      "[  29.05s] BOT Oscar [Bulwark LMG] BOT Viktor",
      "[  29.58s] Player 2 [Longbow Sniper] Player 1",
      "[  29.82s] BOT Carlos [Kestrel Carbine] Player 2",
      "[  34.43s] BOT Oscar [Bulwark LMG] BOT Carlos",
      "[  37.33s] BOT Henry [Hornet SMG] BOT Oscar",
  };

  EXPECT_EQ(kills, pinned);
}

}  // namespace
}  // namespace zorn::app::bots
