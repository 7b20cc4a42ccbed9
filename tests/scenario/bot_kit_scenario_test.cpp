// Bots use the map's kits: a hurt bot walks to a medical kit, one out of
// grenades to an ammunition kit; the master hands the kit over as it would to
// a player, so every client sees it gone, and the bot gets the content.

#include <gtest/gtest.h>

#include <algorithm>

#include "game/bots/BotKitGoal.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/bots/ks_AIShooterWeapon.h"
#include "game/weapons/ks_ItemManager.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "tests/scenario/bot_scenario.h"

namespace zorn::app::bots {
namespace {

using engine::Ref;
using engine::World;

TEST(BotKits, ABotInNeedFetchesTheKitItLacksAndEveryClientSeesItTaken) {
  struct Case {
    const char* what;
    bool hurt;
    const char* took;
  };
  for (const Case& c : {Case{"hurt", true, "took the medical kit"},
                        Case{"out of grenades", false, "took the ammunition kit"}}) {
    SCOPED_TRACE(c.what);
    engine::LogCapture log;
    std::unique_ptr<HeadlessMatch> match = MakeMatch(BotOptions(2, 7));
    ASSERT_TRUE(match);
    match->addClient(Role::Host);
    match->addClient(Role::Host);
    ASSERT_TRUE(match->runUntilSpawned(6.0));
    RunHoldingFire(*match, 0, 1.0);
    Ref<game::ks_AIShooterAgent> bot;
    {
      World::Scope scope(match->world(0));
      auto agents = match->world(0).findObjectsOfType<game::ks_AIShooterAgent>();
      ASSERT_FALSE(agents.empty());
      bot = agents.front();
      bot->getComponent<game::BotKitGoal>()->SeekRange = 200.0f;
      if (c.hurt)
        bot->AIHealth->Health = 30;
      else
        bot->AIWeapon->Grenades = 0;
    }
    const auto took = [&] {
      return std::any_of(
          log.entries().begin(), log.entries().end(),
          [&](const engine::LogEntry& e) { return e.message.find(c.took) != std::string::npos; });
    };
    for (double t = 0.0; t < 40.0 && !took(); t += 0.5) RunHoldingFire(*match, 0, 0.5);
    ASSERT_TRUE(took());
    if (c.hurt) {
      EXPECT_GT(bot->AIHealth->Health, 30);
    } else {
      EXPECT_GT(bot->AIWeapon->Grenades, 0);
    }
    RunHoldingFire(*match, 0, 0.5);
    // The taken kit is hidden on the other client too.
    World::Scope scope(match->world(1));
    Ref<game::ks_ItemManager> items = game::ks_ItemManager::Instance();
    ASSERT_TRUE(items);
    const auto hidden =
        std::count_if(items->store.begin(), items->store.end(),
                      [](const auto& kit) { return kit && !kit->gameObject().activeSelf(); });
    EXPECT_EQ(hidden, 1);
  }
}

}  // namespace
}  // namespace zorn::app::bots
