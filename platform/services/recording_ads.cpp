/*
 * Appends one text to `calls` per request, so a test can check their order.
 */
#include "platform/services/recording_ads.h"

namespace zorn::services {

void RecordingAds::init(std::string_view appKey) {
  calls.push_back("init " + std::string(appKey));
}

void RecordingAds::validateIntegration() {
  calls.emplace_back("validate");
}

void RecordingAds::showInterstitial() {
  calls.emplace_back("show interstitial");
  // Showing uses the ad up; loading does not set this again, the test does.
  interstitialReady = false;
}

void RecordingAds::loadInterstitial() {
  calls.emplace_back("load interstitial");
}

void RecordingAds::showRewardedVideo() {
  calls.emplace_back("show rewarded video");
}

}  // namespace zorn::services
