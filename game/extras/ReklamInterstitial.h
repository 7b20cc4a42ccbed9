#pragma once

// Connects the scene to the ad provider (the world's services::AdMediation):
// at start it initialises the provider with the build's application key,
// shows an interstitial that is already loaded or asks for one, and
// subscribes to the banner, interstitial and rewarded-video events. No game
// logic hangs on an ad event. The subscriptions end with the component, so a
// provider that outlives the scene never calls into a destroyed one.

#include <vector>

#include "game/extras/AdSettings.h"
#include "platform/engine/component.h"
#include "platform/engine/subscription.h"

namespace zorn::services {
class AdMediation;
struct AdPlacement;
}  // namespace zorn::services

namespace zorn::game {

class ReklamInterstitial : public engine::Component {
 public:
  // Whether start asks the provider to check its integration.
  bool ValidateIntegration = kValidateAdIntegration;

  ReklamInterstitial() = default;
  // A copy (a template instance) subscribes for itself at its own start.
  ReklamInterstitial(const ReklamInterstitial& other)
      : Component(other), ValidateIntegration(other.ValidateIntegration) {}
  ReklamInterstitial& operator=(const ReklamInterstitial&) = delete;

  void start() override;
  void onDestroy() override;

  // For a button of the scene. The game data names no reward for a video,
  // so a watched one grants nothing (OnRewarded says where one would go).
  void ShowRewardedVideoAd();
  // Shows an interstitial if one is ready, otherwise asks for one.
  void YeniReklamAl();

  // The subscriptions held (for tests: 20 once started, 0 after destroy).
  std::size_t SubscriptionCount() const { return subscriptions_.size(); }

 private:
  services::AdMediation* Ads() const;
  void Subscribe(services::AdMediation& ads);
  void OnRewarded(const services::AdPlacement& placement);

  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace zorn::game
