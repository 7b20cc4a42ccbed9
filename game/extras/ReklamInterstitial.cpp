/*
 * Starts the ad provider for a scene, requests or shows an interstitial and holds the event
 * subscriptions. Each operation looks the provider up again through Ads and does nothing without
 * one. The subscriptions live in subscriptions_, filled at start and emptied in onDestroy.
 */
#include "game/extras/ReklamInterstitial.h"

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/ad_mediation.h"

namespace zorn::game {

// Looked up on each call and not cached; a null result is logged here, so callers only need to
// return.
services::AdMediation* ReklamInterstitial::Ads() const {
  services::AdMediation* ads = world().findLocal<services::AdMediation>();
  if (ads == nullptr) engine::Log::warning("No ad provider; ads skipped");
  return ads;
}

void ReklamInterstitial::start() {
  services::AdMediation* ads = Ads();
  if (ads == nullptr) return;
  // Initialisation comes before the integration check and the first interstitial request, which
  // both rely on a provider that has its key.
  ads->init(AdAppKey());
  if (ValidateIntegration) ads->validateIntegration();
  YeniReklamAl();
  Subscribe(*ads);
}

// Dropping the subscriptions here matters for the rewarded handler, which holds a pointer to this
// component.
void ReklamInterstitial::onDestroy() {
  subscriptions_.clear();
}

void ReklamInterstitial::ShowRewardedVideoAd() {
  if (services::AdMediation* ads = Ads()) ads->showRewardedVideo();
}

// One call either shows or loads, never both: after a load has been requested, another call is
// needed to show the result.
void ReklamInterstitial::YeniReklamAl() {
  services::AdMediation* ads = Ads();
  if (ads == nullptr) return;
  if (ads->isInterstitialReady())
    ads->showInterstitial();
  else
    ads->loadInterstitial();
}

void ReklamInterstitial::OnRewarded(const services::AdPlacement&) {
  // Nothing to grant: the game data defines no reward for a rewarded video.
}

void ReklamInterstitial::Subscribe(services::AdMediation& ads) {
  // Clearing first keeps a repeated call at 20 subscriptions instead of 40.
  subscriptions_.clear();
  auto none = [] {};
  auto noError = [](const services::AdError&) {};
  auto& b = ads.banner;
  auto& i = ads.interstitial;
  auto& v = ads.rewardedVideo;
  // Events with the same signature can share a loop; those with an error, a flag or a placement
  // argument need handlers of their own. The total is 6 for the banner, 7 for the interstitial and
  // 7 for the video.
  for (auto* event :
       {&b.loaded, &b.clicked, &b.screenPresented, &b.screenDismissed, &b.leftApplication})
    subscriptions_.push_back(event->subscribe(none));
  subscriptions_.push_back(b.loadFailed.subscribe(noError));
  subscriptions_.push_back(i.ready.subscribe(none));
  subscriptions_.push_back(i.loadFailed.subscribe(noError));
  subscriptions_.push_back(i.showSucceeded.subscribe(none));
  subscriptions_.push_back(i.showFailed.subscribe(noError));
  for (auto* event : {&i.clicked, &i.opened, &i.closed})
    subscriptions_.push_back(event->subscribe(none));
  subscriptions_.push_back(v.opened.subscribe(none));
  subscriptions_.push_back(v.closed.subscribe(none));
  subscriptions_.push_back(v.availabilityChanged.subscribe([](bool) {}));
  subscriptions_.push_back(v.started.subscribe(none));
  subscriptions_.push_back(v.ended.subscribe(none));
  subscriptions_.push_back(
      v.rewarded.subscribe([this](const services::AdPlacement& p) { OnRewarded(p); }));
  subscriptions_.push_back(v.showFailed.subscribe(noError));
}

}  // namespace zorn::game
