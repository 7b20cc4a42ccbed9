// The extras in the window's client: the house ad loaded at the first match
// scene shows at the next as a panel over every canvas, keeps the cursor free
// while open, and goes with its close button; the shop panel and the start
// counter with its rating window are in the scene.

#include "app/play_extras.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/headless_match.h"
#include "app/play_input.h"
#include "game/extras/GameManager.h"
#include "game/extras/RateGame.h"
#include "game/extras/shop.h"
#include "game/match/ks_RoundTime.h"
#include "platform/engine/game_object.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/world.h"
#include "platform/services/house_ads.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "tests/play/play_match.h"

namespace zorn::app {
namespace {

TEST(PlayExtras, TheHouseAdShowsAtTheNextSceneStartOverEveryCanvasAndCloses) {
  std::unique_ptr<HeadlessMatch> spawned = SpawnedPlayMatch(2, 2);
  ASSERT_TRUE(spawned);
  HeadlessMatch& match = *spawned;
  engine::World& world = match.world(0);
  const PlayExtrasSettings settings{"", 3, false};

  PlaceExtras(world, settings);
  match.run(0.1);
  EXPECT_TRUE(world.findObjectOfType<game::shop>());
  EXPECT_TRUE(world.findObjectOfType<game::GameManager>());
  ASSERT_TRUE(world.findObjectOfType<game::RateGame>(true));
  auto* ads = dynamic_cast<services::HouseAds*>(world.findLocal<services::AdMediation>());
  ASSERT_NE(ads, nullptr);
  // The first start only loads an interstitial; a second placing in the same scene adds nothing.
  EXPECT_FALSE(ads->panel());
  EXPECT_FALSE(ExtrasPanelOpen(world));
  PlaceExtras(world, settings);
  EXPECT_EQ(world.findObjectsOfType<game::shop>().size(), 1u);

  // The next scene start (the ad component made again) shows the loaded one.
  world.destroy(world.find("Ads"));
  match.run(0.1);
  PlaceExtras(world, settings);
  match.run(0.1);
  ASSERT_TRUE(ads->panel());
  EXPECT_TRUE(ExtrasPanelOpen(world));
  engine::Ref<ui::Canvas> panel = ads->panel()->getComponent<ui::Canvas>();
  ASSERT_TRUE(panel);
  for (const engine::Ref<ui::Canvas>& canvas : world.findObjectsOfType<ui::Canvas>())
    if (canvas != panel && canvas->isRootCanvas()) {
      EXPECT_LT(canvas->sortingOrder, panel->sortingOrder) << canvas->gameObject().name();
    }
  PlayInput input;
  EXPECT_FALSE(input.WantsMouseHeld(world)) << "the cursor stays free to tap the ad";

  ASSERT_TRUE(ads->closeButton());
  ads->closeButton()->press();
  match.run(0.1);
  EXPECT_FALSE(ads->panel());
  EXPECT_FALSE(ExtrasPanelOpen(world));
  EXPECT_TRUE(input.WantsMouseHeld(world));
}

TEST(PlayExtras, TheHouseAdShowsWhenTheRoundEndsAndGoesWhenTheNextOneStarts) {
  std::unique_ptr<HeadlessMatch> spawned = SpawnedPlayMatch(3, 2, "TDM", [](auto& options) {
    options.roundSeconds = 6;
    options.oneMatch = false;
  });
  ASSERT_TRUE(spawned);
  HeadlessMatch& match = *spawned;
  engine::World& world = match.world(0);
  const PlayExtrasSettings settings{"", 3, false};
  auto roundOver = [&] {
    engine::World::Scope scope(world);
    const engine::Ref<game::ks_RoundTime> round = game::ks_RoundTime::Instance();
    return round && round->isFinish;
  };
  auto* ads = [&] {
    PlaceExtras(world, settings);
    match.run(HeadlessMatch::kFrame);
    return dynamic_cast<services::HouseAds*>(world.findLocal<services::AdMediation>());
  }();
  ASSERT_NE(ads, nullptr);
  // Not while the round is played.
  double t = 0.0;
  for (; t < 20.0 && !roundOver(); t += HeadlessMatch::kFrame) {
    match.run(HeadlessMatch::kFrame);
    PlaceExtras(world, settings);
    ASSERT_FALSE(ads->panel()) << "at " << t << " s, while the round runs";
  }
  ASSERT_TRUE(roundOver());
  match.run(0.1);
  PlaceExtras(world, settings);
  match.run(0.1);
  EXPECT_TRUE(ads->panel()) << "the loaded interstitial shows at the round's end";
  // The next round takes it away, opened or not.
  for (t = 0.0; t < 20.0 && roundOver(); t += HeadlessMatch::kFrame) {
    match.run(HeadlessMatch::kFrame);
    PlaceExtras(world, settings);
  }
  ASSERT_FALSE(roundOver());
  match.run(0.1);
  EXPECT_FALSE(ads->panel());
  EXPECT_FALSE(ExtrasPanelOpen(world));
}

TEST(PlayExtras, TheStartCountSurvivesRestartsInThePlayersStoreAndThePromptShowsAtTheThird) {
  const std::filesystem::path store =
      std::filesystem::path(::testing::TempDir()) / "play_extras_store" / "settings.json";
  std::filesystem::remove_all(store.parent_path());
  for (int start = 1; start <= 4; ++start) {
    std::unique_ptr<HeadlessMatch> spawned = SpawnedPlayMatch(2, 0, "TDM", {}, store);
    ASSERT_TRUE(spawned) << "start " << start;
    engine::World& world = spawned->world(0);
    PlaceExtras(world, {"", 3, false});
    spawned->run(0.1);
    engine::Ref<game::RateGame> window = world.findObjectOfType<game::RateGame>(true);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->mainPanel->activeInHierarchy(), start == 3) << "start " << start;
    EXPECT_EQ(ExtrasPanelOpen(world), start == 3) << "start " << start;
    if (start == 3) {
      engine::World::Scope scope(world);
      window->RateLater();  // due again at the sixth start
    }
    // What a restart reads: the file on disk.
    engine::KeyValueStore reread(store);
    EXPECT_EQ(reread.getInt("gameOpenCounter"), start);
  }
}

}  // namespace
}  // namespace zorn::app
