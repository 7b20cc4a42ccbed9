/*
 * Runs the ad component against a recording provider and presses the shop panel's buttons in a
 * bare world. The fixture puts a key-value store and a RecordingAds into the world as locals;
 * startAds then adds the component and steps once, so the calls it makes while starting end up in
 * ads->calls. Later steps of a test raise the provider's events by hand or count the handlers on
 * them. The tests after the fixture's own build their own worlds, because they need no provider or
 * a fresh world for each case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/extras/AdSettings.h"
#include "game/extras/ReklamInterstitial.h"
#include "game/extras/shop.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/recording_ads.h"

namespace zorn::game {
namespace {

class AdsWorld : public ::testing::Test {
 protected:
  AdsWorld() : scope(world) {
    world.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
    // Registered under the AdMediation interface, so the returned reference is cast back to reach
    // the recording. The cast holds because the object was made as a RecordingAds on the spot.
    ads = &static_cast<services::RecordingAds&>(
        world.setLocal<services::AdMediation>(std::make_unique<services::RecordingAds>()));
  }
  engine::Ref<ReklamInterstitial> startAds(bool validate) {
    engine::Ref<ReklamInterstitial> component =
        world.createObject("Ads")->addComponent<ReklamInterstitial>();
    // Set between adding the component and the first step: the start that reads the flag runs in
    // the step, so a later assignment would come too late.
    component->ValidateIntegration = validate;
    world.step(0.02);
    return component;
  }
  // Adds up 6 banner, 7 interstitial and 7 rewarded video events, 20 in all. One handler on each
  // gives 20, the number the subscription test compares with SubscriptionCount().
  std::size_t handlersOnProvider() const {
    const auto& b = ads->banner;
    const auto& i = ads->interstitial;
    const auto& v = ads->rewardedVideo;
    return b.loaded.handlerCount() + b.loadFailed.handlerCount() + b.clicked.handlerCount() +
           b.screenPresented.handlerCount() + b.screenDismissed.handlerCount() +
           b.leftApplication.handlerCount() + i.ready.handlerCount() + i.loadFailed.handlerCount() +
           i.showSucceeded.handlerCount() + i.showFailed.handlerCount() + i.clicked.handlerCount() +
           i.opened.handlerCount() + i.closed.handlerCount() + v.opened.handlerCount() +
           v.closed.handlerCount() + v.availabilityChanged.handlerCount() +
           v.started.handlerCount() + v.ended.handlerCount() + v.rewarded.handlerCount() +
           v.showFailed.handlerCount();
  }

  // Declared before scope, which is built from it and has to be destroyed first.
  engine::World world{engine::WorldOptions{"ads test"}};
  engine::World::Scope scope;
  services::RecordingAds* ads = nullptr;
};

TEST_F(AdsWorld, StartInitialisesWithTheBuildKeyThenShowsALoadedAdOrLoadsOne) {
  struct Case {
    bool ready;
    bool validate;
    std::vector<std::string> calls;
  };
  const std::string init = "init " + std::string(AdAppKey());
  // The validation call sits between init and the ad call. With ready set, the stored ad is shown
  // and no load is asked for.
  const Case cases[] = {
      {false, true, {init, "validate", "load interstitial"}},
      {true, true, {init, "validate", "show interstitial"}},
      {false, false, {init, "load interstitial"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calls.back());
    // Components of earlier cases stay in the same world, so the list is emptied to leave just the
    // calls of the new one.
    ads->calls.clear();
    ads->interstitialReady = c.ready;
    startAds(c.validate);
    EXPECT_EQ(ads->calls, c.calls);
  }
}

TEST_F(AdsWorld, TheIntegrationCheckIsOnByDefaultInDebugBuildsOnly) {
#ifdef NDEBUG
  EXPECT_FALSE(ReklamInterstitial{}.ValidateIntegration);
#else
  EXPECT_TRUE(ReklamInterstitial{}.ValidateIntegration);
#endif
}

TEST_F(AdsWorld, EverySubscriptionEndsWithTheComponentThoughTheProviderStays) {
  engine::Ref<ReklamInterstitial> first = startAds(false);
  EXPECT_EQ(first->SubscriptionCount(), 20u);
  EXPECT_EQ(handlersOnProvider(), 20u);
  world.destroy(first->gameObject().ref());
  // The handlers are counted after a step, which gives the world a frame to carry out the
  // destruction.
  world.step(0.02);
  EXPECT_EQ(handlersOnProvider(), 0u);
  // A later scene start subscribes anew, not on top of stale handlers.
  startAds(false);
  EXPECT_EQ(handlersOnProvider(), 20u);
  // Nothing is expected after these two raises: the point is that the new handlers run through and
  // nothing of the destroyed component is called.
  ads->interstitial.closed.raise();
  ads->banner.loadFailed.raise({7, "no fill"});
}

TEST_F(AdsWorld, AWatchedRewardedVideoGrantsNothingTheGameDataDoesNotName) {
  engine::Ref<ReklamInterstitial> component = startAds(false);
  component->ShowRewardedVideoAd();
  EXPECT_EQ(ads->calls.back(), "show rewarded video");
  engine::KeyValueStore& store = world.local<engine::KeyValueStore>();
  const std::size_t before = store.size();
  ads->rewardedVideo.rewarded.raise({"DefaultRewardedVideo", "Coins", 100});
  // The size alone would miss a reward that overwrites an existing key, so the unsaved flag is
  // checked as well.
  EXPECT_EQ(store.size(), before);
  EXPECT_FALSE(store.hasUnsavedChanges());
}

TEST(AdsWithoutProvider, AScenesAdComponentIsSkippedWithAWarning) {
  engine::World world{engine::WorldOptions{"no ads"}};
  engine::World::Scope scope(world);
  // Has to exist before the component starts, since the warning may be logged in the first step.
  engine::LogCapture logs;
  engine::Ref<ReklamInterstitial> component =
      world.createObject("Ads")->addComponent<ReklamInterstitial>();
  world.step(0.02);
  component->ShowRewardedVideoAd();
  component->YeniReklamAl();
  EXPECT_TRUE(logs.contains(engine::LogLevel::Warning, "No ad provider; ads skipped"));
  EXPECT_EQ(component->SubscriptionCount(), 0u);
}

TEST(ShopPanel, TheFirstButtonRevealsTheAmmunitionWhereThereIsOne) {
  // Set assigns the reference, Tagged leaves it to be found by the tag, None has neither, and
  // Destroyed holds a reference whose object is gone before the buttons are pressed.
  enum class Ammo { Set, Tagged, None, Destroyed };
  for (Ammo ammo : {Ammo::Set, Ammo::Tagged, Ammo::None, Ammo::Destroyed}) {
    SCOPED_TRACE(static_cast<int>(ammo));
    engine::World world{engine::WorldOptions{"shop"}};
    engine::World::Scope scope(world);
    engine::Ref<engine::GameObject> crate = world.createObject("Ammo");
    if (ammo == Ammo::Tagged) crate->setTag("cephane");
    engine::Ref<shop> panel = world.createObject("Shop")->addComponent<shop>();
    if (ammo == Ammo::Set || ammo == Ammo::Destroyed) panel->ammolar = crate;
    world.step(0.02);
    // Hidden after the panel has started, so that an active crate at the end can come from the
    // buttons alone.
    crate->setActive(false);
    if (ammo == Ammo::Destroyed) {
      world.destroy(crate);
      world.step(0.02);
    }
    panel->bir();
    panel->iki();
    panel->uc();
    panel->dort();
    // Destroyed has no expectation here: getting through the four presses is its check.
    if (ammo == Ammo::Set || ammo == Ammo::Tagged) {
      EXPECT_TRUE(crate->activeSelf());
    } else if (ammo == Ammo::None) {
      EXPECT_FALSE(crate->activeSelf());
    }
  }
}

}  // namespace
}  // namespace zorn::game
