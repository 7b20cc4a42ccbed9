#pragma once

// The ad provider of the windowed client: "ads" for the game's own content
// (a map, a mode), shown as a full-screen widget tree on top of every other
// canvas, which the window draws like any other. Nothing leaves the device
// and the application key is only kept. An interstitial is "loaded" at once
// when there is content; the rewarded video is the same panel, its reward
// named by the placement below.

#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/services/ad_mediation.h"

namespace zorn::engine {
class GameObject;
class World;
}  // namespace zorn::engine

namespace zorn::ui {
class Button;
}

namespace zorn::services {

struct HouseAd {
  std::string title;
  // Sprite name of the picture (a resource the drawing client resolves).
  std::string picture;
};

struct HouseAdsSettings {
  std::vector<HouseAd> ads;
  // What a finished rewarded video grants; the game decides what it means.
  AdPlacement rewardedPlacement{"house", "", 0};
  // Drawn above every other canvas.
  int sortingOrder = 1000;
};

class HouseAds final : public AdMediation {
 public:
  HouseAds(engine::World& world, HouseAdsSettings settings);
  ~HouseAds() override;

  void init(std::string_view appKey) override;
  void validateIntegration() override;
  bool isInterstitialReady() const override { return interstitialReady_; }
  void showInterstitial() override;
  void loadInterstitial() override;
  void showRewardedVideo() override;

  // The open panel's root (a canvas), or none.
  engine::Ref<engine::GameObject> panel() const { return panel_; }
  // Its close button, or none.
  engine::Ref<ui::Button> closeButton() const;
  const std::string& appKey() const { return appKey_; }

 private:
  enum class Showing { Interstitial, RewardedVideo };

  bool open(Showing what);
  void close();

  engine::World& world_;
  HouseAdsSettings settings_;
  std::string appKey_;
  bool interstitialReady_ = false;
  std::size_t next_ = 0;
  Showing showing_ = Showing::Interstitial;
  engine::Ref<engine::GameObject> panel_;
};

}  // namespace zorn::services
