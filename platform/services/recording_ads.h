#pragma once

// An ad provider that records what the game asks of it, for tests and the
// headless match: no ad is ever shown. Tests drive readiness and raise the
// events themselves.

#include <string>
#include <vector>

#include "platform/services/ad_mediation.h"

namespace zorn::services {

class RecordingAds final : public AdMediation {
 public:
  void init(std::string_view appKey) override;
  void validateIntegration() override;
  bool isInterstitialReady() const override { return interstitialReady; }
  void showInterstitial() override;
  void loadInterstitial() override;
  void showRewardedVideo() override;

  // Every call in order: "init <key>", "validate", "show interstitial",
  // "load interstitial", "show rewarded video".
  std::vector<std::string> calls;
  bool interstitialReady = false;
};

}  // namespace zorn::services
