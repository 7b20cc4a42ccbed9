/*
 * Drives the HouseAds provider and compares the exact order of the events it raises. The fixture
 * builds a world, the provider in it and an EventLog that turns each event into one line of text;
 * a test then loads, shows and closes ads and checks the log and the panel. The last test needs no
 * world: it uses RecordingAds to check how long subscriptions and their handlers live.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/services/house_ads.h"
#include "platform/services/recording_ads.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"

namespace zorn::services {
namespace {

// Every event of the provider, as one line per raised event.
struct EventLog {
  explicit EventLog(AdMediation& ads) {
    // The handlers capture this and the bare pointer, so an EventLog must stay where it was built
    // and the lines must be string literals, which live as long as the program.
    auto note = [this](const char* line) { return [this, line] { lines.emplace_back(line); }; };
    auto noteError = [this](const char* line) {
      return [this, line](const AdError& error) {
        lines.push_back(std::string(line) + " " + error.message);
      };
    };
    keep.push_back(ads.interstitial.ready.subscribe(note("ready")));
    keep.push_back(ads.interstitial.loadFailed.subscribe(noteError("load failed")));
    keep.push_back(ads.interstitial.opened.subscribe(note("opened")));
    keep.push_back(ads.interstitial.showSucceeded.subscribe(note("show succeeded")));
    keep.push_back(ads.interstitial.showFailed.subscribe(noteError("show failed")));
    keep.push_back(ads.interstitial.closed.subscribe(note("closed")));
    keep.push_back(ads.rewardedVideo.opened.subscribe(note("video opened")));
    keep.push_back(ads.rewardedVideo.started.subscribe(note("video started")));
    keep.push_back(ads.rewardedVideo.ended.subscribe(note("video ended")));
    keep.push_back(ads.rewardedVideo.closed.subscribe(note("video closed")));
    keep.push_back(ads.rewardedVideo.showFailed.subscribe(noteError("video failed")));
    keep.push_back(ads.rewardedVideo.rewarded.subscribe([this](const AdPlacement& placement) {
      lines.push_back("rewarded " + placement.rewardName + " " +
                      std::to_string(placement.rewardAmount));
    }));
  }
  std::vector<std::string> lines;
  // Declared after lines, so it is destroyed first and the handlers unsubscribe while lines still
  // exists.
  std::vector<engine::Subscription> keep;
};

class HouseAdsTest : public ::testing::Test {
 protected:
  explicit HouseAdsTest(std::vector<HouseAd> content = {{"Play Depot tonight", "DepotPreview"}})
      : scope(world), ads(world, {std::move(content), {"house", "coins", 50}, 1000}), events(ads) {
    // The log subscribed in the initializer list, so anything init raises would be recorded too.
    ads.init("85460dcd5");
  }
  void step() { world.step(1.0 / 60.0); }
  void close() {
    // A failed ASSERT leaves only this helper, not the test that called it; it does keep the null
    // button from being pressed.
    ASSERT_TRUE(ads.closeButton());
    ads.closeButton()->press();
    step();
  }

  // The order matters: members are built from top to bottom and destroyed in reverse. The world
  // must outlive the ads that live in it, and events must let go of its subscriptions before ads
  // is destroyed.
  engine::World world{engine::WorldOptions{"house ads test"}};
  engine::World::Scope scope;
  HouseAds ads;
  EventLog events;
};

TEST_F(HouseAdsTest, AnInterstitialLoadsShowsItsPanelOnTopAndClosesOnItsButton) {
  EXPECT_FALSE(ads.isInterstitialReady());
  ads.loadInterstitial();
  EXPECT_TRUE(ads.isInterstitialReady());
  ads.showInterstitial();
  step();
  ASSERT_TRUE(ads.panel());
  EXPECT_EQ(ads.panel()->getComponent<ui::Canvas>()->sortingOrder, 1000);
  const auto texts = ads.panel()->getComponentsInChildren<ui::Text>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "Play Depot tonight");
  // Shown once: the next show needs a new load.
  EXPECT_FALSE(ads.isInterstitialReady());
  close();
  EXPECT_FALSE(ads.panel());
  EXPECT_EQ(events.lines,
            (std::vector<std::string>{"ready", "opened", "show succeeded", "closed"}));
}

TEST_F(HouseAdsTest, ShowingWithoutALoadOrOverAnOpenPanelFails) {
  // Nothing is loaded, so this show fails. The video needs no load and opens; loading an
  // interstitial behind it still works, but showing that one fails while the video's panel is up.
  // No step is needed, as the events are raised within the calls.
  ads.showInterstitial();
  ads.showRewardedVideo();
  ads.loadInterstitial();
  ads.showInterstitial();
  EXPECT_EQ(events.lines, (std::vector<std::string>{"show failed no interstitial loaded",
                                                    "video opened", "video started", "ready",
                                                    "show failed an ad is already showing"}));
}

TEST_F(HouseAdsTest, AWatchedRewardedVideoNamesItsPlacementsReward) {
  ads.showRewardedVideo();
  step();
  close();
  // The reward comes after the video has ended and before it closes. Its name and amount are those
  // of the placement the fixture configures.
  EXPECT_EQ(events.lines, (std::vector<std::string>{"video opened", "video started", "video ended",
                                                    "rewarded coins 50", "video closed"}));
}

class EmptyHouseAdsTest : public HouseAdsTest {
 protected:
  // The braces pass an empty list; leaving the argument out would bring in the default ad.
  EmptyHouseAdsTest() : HouseAdsTest({}) {}
};

TEST_F(EmptyHouseAdsTest, WithoutContentNothingLoadsAndNoVideoShows) {
  ads.loadInterstitial();
  ads.showRewardedVideo();
  EXPECT_FALSE(ads.isInterstitialReady());
  EXPECT_FALSE(ads.panel());
  EXPECT_EQ(events.lines,
            (std::vector<std::string>{"load failed no house ads", "video failed no house ads"}));
}

TEST(AdEvents, AHandlerLeavesWithItsSubscriptionEvenAfterTheProviderIsGone) {
  auto ads = std::make_unique<RecordingAds>();
  int calls = 0;
  engine::Subscription kept = ads->interstitial.ready.subscribe([&calls] { ++calls; });
  {
    engine::Subscription dropped = ads->interstitial.ready.subscribe([&calls] { calls += 10; });
    EXPECT_EQ(ads->interstitial.ready.handlerCount(), 2u);
  }
  ads->interstitial.ready.raise();
  // The handler that went out of scope would have added 10, so 1 proves that only the kept one
  // ran.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ads->interstitial.ready.handlerCount(), 1u);
  ads.reset();
  kept.reset();  // must not touch the destroyed provider
}

}  // namespace
}  // namespace zorn::services
