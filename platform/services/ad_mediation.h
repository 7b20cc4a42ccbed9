#pragma once

// The ad mediation service the game calls: initialise with the application
// key, interstitials (ready, show, load), the rewarded video, and the banner,
// interstitial and rewarded-video events. A phone build plugs a mediation SDK
// in behind it; headless runs use RecordingAds, the windowed client HouseAds.
// The provider lives for the whole run (a world local), so an ad loaded in
// one scene is still ready in the next.

#include <string>
#include <string_view>

#include "platform/services/ad_event.h"

namespace zorn::services {

struct AdError {
  int code = 0;
  std::string message;
};

// The reward a rewarded-video placement names.
struct AdPlacement {
  std::string name;
  std::string rewardName;
  int rewardAmount = 0;
};

struct BannerEvents {
  AdEvent<> loaded;
  AdEvent<const AdError&> loadFailed;
  AdEvent<> clicked;
  AdEvent<> screenPresented;
  AdEvent<> screenDismissed;
  AdEvent<> leftApplication;
};

struct InterstitialEvents {
  AdEvent<> ready;
  AdEvent<const AdError&> loadFailed;
  AdEvent<> showSucceeded;
  AdEvent<const AdError&> showFailed;
  AdEvent<> clicked;
  AdEvent<> opened;
  AdEvent<> closed;
};

struct RewardedVideoEvents {
  AdEvent<> opened;
  AdEvent<> closed;
  AdEvent<bool> availabilityChanged;
  AdEvent<> started;
  AdEvent<> ended;
  AdEvent<const AdPlacement&> rewarded;
  AdEvent<const AdError&> showFailed;
};

class AdMediation {
 public:
  virtual ~AdMediation() = default;

  // `appKey`: the ad network's public application identifier (a build setting).
  virtual void init(std::string_view appKey) = 0;
  // The SDK's check of its own integration; a diagnostic for development builds.
  virtual void validateIntegration() = 0;
  virtual bool isInterstitialReady() const = 0;
  virtual void showInterstitial() = 0;
  virtual void loadInterstitial() = 0;
  virtual void showRewardedVideo() = 0;

  BannerEvents banner;
  InterstitialEvents interstitial;
  RewardedVideoEvents rewardedVideo;
};

}  // namespace zorn::services
