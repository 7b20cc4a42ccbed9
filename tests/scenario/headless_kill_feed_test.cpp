// The headless kill feed: one line per kill from the killer's client, marked
// when the local kill that follows it was a headshot, and one per death
// without a killer from the victim's client; lines go out at the end of the
// frame they were reported in.

#include "app/headless_kill_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/ks_EventHandler.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace zorn::app {
namespace {

TEST(HeadlessKillFeed, KillsHeadshotsAndDeathsWithoutAKillerBecomeLines) {
  engine::World world;
  engine::World::Scope scope(world);
  std::vector<std::string> lines;
  engine::Ref<HeadlessKillFeed> feed =
      world.createObject("Match")->addComponent<HeadlessKillFeed>();
  feed->sink = [&](const HeadlessKill& kill) { lines.push_back(KillLine(kill)); };

  feed->OnKillFeed("Player 1", "Player 2", "killed [Kestrel Carbine]", "Delta", 0, 30);
  game::ks_EventHandler::OnKillEvent(game::LocalKillInfo{"Player 2", "Kestrel Carbine", false, 0});
  feed->OnKillFeed("Player 1", "Player 4", "Headshot [Longbow Sniper]", "Delta", 6, 30);
  game::ks_EventHandler::OnKillEvent(game::LocalKillInfo{"Player 4", "Longbow Sniper", true, 0});
  game::ks_EventHandler::KillEvent("Player 3", "", "fell to their death", "Recon", 5, 20);
  EXPECT_TRUE(lines.empty()) << "held to the end of the frame";
  world.step(1.0 / 60.0);

  const std::vector<std::string> expected = {
      "Player 1 [Kestrel Carbine] Player 2",
      "Player 1 [Longbow Sniper] Player 4 (headshot)",
      "Player 3 fell to their death",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace zorn::app
