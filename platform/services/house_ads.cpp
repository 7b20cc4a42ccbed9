/*
 * Shows the game's own ads through one full-screen panel and raises the mediation events around
 * it. Both kinds go through open(), which builds the widgets, and through close(), which the Close
 * button calls and which uses showing_ to pick the events. A set panel_ means an ad is on screen
 * and blocks a second one. An interstitial needs loadInterstitial() before each show; the rewarded
 * video needs only content.
 */
#include "platform/services/house_ads.h"

#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace zorn::services {

namespace {

const AdError kNothingLoaded{1, "no interstitial loaded"};
const AdError kNoContent{2, "no house ads"};
const AdError kAlreadyShowing{3, "an ad is already showing"};

}  // namespace

HouseAds::HouseAds(engine::World& world, HouseAdsSettings settings)
    : world_(world), settings_(std::move(settings)) {}

HouseAds::~HouseAds() {
  // The world may already be tearing down its objects; a stale handle reads as none.
  if (panel_) world_.destroy(panel_);
}

void HouseAds::init(std::string_view appKey) {
  appKey_ = appKey;
  // Only handlers subscribed before init() hear this.
  rewardedVideo.availabilityChanged.raise(!settings_.ads.empty());
}

void HouseAds::validateIntegration() {
  engine::Log::info("House ads: {} ads, application key {}", settings_.ads.size(),
                    appKey_.empty() ? "not set" : "set");
}

void HouseAds::loadInterstitial() {
  if (settings_.ads.empty()) {
    interstitial.loadFailed.raise(kNoContent);
    return;
  }
  // No ad is chosen yet, and loading twice still allows one show.
  interstitialReady_ = true;
  interstitial.ready.raise();
}

void HouseAds::showInterstitial() {
  if (!interstitialReady_) {
    interstitial.showFailed.raise(kNothingLoaded);
    return;
  }
  // A refusal here leaves interstitialReady_ set, so the loaded ad can be shown once the panel is
  // closed.
  if (!open(Showing::Interstitial)) {
    interstitial.showFailed.raise(kAlreadyShowing);
    return;
  }
  interstitialReady_ = false;
  interstitial.opened.raise();
  interstitial.showSucceeded.raise();
}

void HouseAds::showRewardedVideo() {
  if (settings_.ads.empty()) {
    rewardedVideo.showFailed.raise(kNoContent);
    return;
  }
  if (!open(Showing::RewardedVideo)) {
    rewardedVideo.showFailed.raise(kAlreadyShowing);
    return;
  }
  rewardedVideo.opened.raise();
  rewardedVideo.started.raise();
}

bool HouseAds::open(Showing what) {
  if (panel_) return false;
  // Both callers make sure ads is not empty, or the modulo would divide by zero. With 3 ads the
  // picks run 0, 1, 2, 0, in one sequence shared by both kinds.
  const HouseAd& ad = settings_.ads[next_++ % settings_.ads.size()];
  engine::Ref<ui::Canvas> canvas = ui::createCanvas(world_, "HouseAd");
  canvas->sortingOrder = settings_.sortingOrder;
  engine::GameObject& root = canvas->gameObject();

  engine::Ref<ui::RectTransform> backdrop = ui::createRect(root, "Backdrop");
  backdrop->stretch();
  engine::Ref<ui::Image> dim = backdrop->gameObject().addComponent<ui::Image>();
  dim->setColor({0.0f, 0.0f, 0.0f, 0.85f});

  engine::Ref<ui::RectTransform> picture =
      ui::createRect(root, "Picture", {0.5f, 0.55f}, {0.0f, 0.0f}, {960.0f, 480.0f});
  picture->gameObject().addComponent<ui::Image>()->sprite = ad.picture;

  engine::Ref<ui::RectTransform> title =
      ui::createRect(root, "Title", {0.5f, 0.12f}, {0.0f, 0.0f}, {960.0f, 60.0f});
  engine::Ref<ui::Text> text = title->gameObject().addComponent<ui::Text>();
  text->text = ad.title;
  text->fontSize = 32;

  engine::Ref<ui::RectTransform> close =
      ui::createRect(root, "Close", {1.0f, 1.0f}, {-60.0f, -60.0f}, {80.0f, 80.0f});
  close->gameObject().addComponent<ui::Image>()->sprite = "Close";
  // this-> is needed because the local close hides the method. The listener holds a bare this, so
  // the panel must not outlive the provider; the destructor destroys it.
  close->gameObject().addComponent<ui::Button>()->onClick.addListener([this] { this->close(); });

  panel_ = root.ref();
  showing_ = what;
  return true;
}

engine::Ref<ui::Button> HouseAds::closeButton() const {
  if (!panel_) return {};
  // Finds the child by the name open() gave it, so the two must match.
  engine::Transform* close = panel_->transform().find("Close");
  return close ? close->gameObject().getComponent<ui::Button>() : engine::Ref<ui::Button>{};
}

void HouseAds::close() {
  if (!panel_) return;
  world_.destroy(panel_);
  // Cleared before the events, so a handler of closed can already open the next ad.
  panel_ = {};
  if (showing_ == Showing::Interstitial) {
    interstitial.closed.raise();
    return;
  }
  // A house "video" has no length: closing it is watching it to the end.
  rewardedVideo.ended.raise();
  rewardedVideo.rewarded.raise(settings_.rewardedPlacement);
  rewardedVideo.closed.raise();
}

}  // namespace zorn::services
