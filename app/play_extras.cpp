#include "app/play_extras.h"

#include <memory>

#include "game/config/ks_GameData.h"
#include "game/extras/GameManager.h"
#include "game/extras/HouseAdsContent.h"
#include "game/extras/RateGame.h"
#include "game/extras/RateWindow.h"
#include "game/extras/ReklamInterstitial.h"
#include "game/extras/shop.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_RoundTime.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/services/analytics.h"
#include "platform/services/house_ads.h"
#include "platform/services/json_lines_sink.h"
#include "platform/ui/button.h"

namespace zorn::app {

namespace {

// Marks a scene that has its extras; a scene load takes it away with the rest.
constexpr const char* kAdsObject = "Ads";
// The ad component made again when a round ends: it shows the interstitial
// the scene's start loaded, while nothing is being played.
constexpr const char* kRoundEndAdsObject = "RoundEndAds";

struct AnalyticsFilePlaced {};
// One run of the client is one start of the game: counted at its first match scene.
struct StartCounted {};

// Between rounds and on the results the round's ad shows; when the next
// round starts it goes, so it never covers play.
void PlaceRoundEndAd(engine::World& world) {
  const engine::Ref<game::ks_RoundTime> round = game::ks_RoundTime::Instance();
  if (!round) return;
  engine::Ref<engine::GameObject> placed = world.find(kRoundEndAdsObject);
  if (round->isFinish) {
    if (!placed) world.createObject(kRoundEndAdsObject)->addComponent<game::ReklamInterstitial>();
    return;
  }
  if (!placed) return;
  world.destroy(placed);
  if (auto* ads = dynamic_cast<services::HouseAds*>(world.findLocal<services::AdMediation>());
      ads != nullptr && ads->closeButton())
    ads->closeButton()->press();
}

}  // namespace

void PlaceExtras(engine::World& world, const PlayExtrasSettings& settings) {
  engine::World::Scope scope(world);
  if (!world.findObjectOfType<game::ks_GameManager>()) return;
  if (world.find(kAdsObject)) {
    PlaceRoundEndAd(world);
    return;
  }
  const game::ks_GameData* data = game::ks_GameData::Instance();
  if (data == nullptr) return;
  if (world.findLocal<services::AdMediation>() == nullptr)
    world.setLocal<services::AdMediation>(
        std::make_unique<services::HouseAds>(world, game::HouseAdsContent(*data)));
  if (settings.analyticsFile && world.findLocal<AnalyticsFilePlaced>() == nullptr) {
    world.local<services::Analytics>().addSink(std::make_unique<services::JsonLinesSink>(
        services::JsonLinesSettings{services::userDataFolder()}));
    world.local<AnalyticsFilePlaced>();
  }
  if (world.findLocal<StartCounted>() == nullptr) {
    engine::Ref<game::RateGame> window =
        game::BuildRateWindow(world, {settings.storePage, settings.remindRating});
    world.createObject("StartCounter")->addComponent<game::GameManager>()->rateGame = window;
    world.local<StartCounted>();
  }
  world.createObject("Shop")->addComponent<game::shop>();
  world.createObject(kAdsObject)->addComponent<game::ReklamInterstitial>();
}

bool ExtrasPanelOpen(engine::World& world) {
  if (auto* ads = dynamic_cast<services::HouseAds*>(world.findLocal<services::AdMediation>());
      ads != nullptr && ads->panel())
    return true;
  for (const engine::Ref<game::RateGame>& window : world.findObjectsOfType<game::RateGame>())
    for (const engine::Ref<engine::GameObject>& page :
         {window->mainPanel, window->ratingMarketPanel, window->feedBackPanel})
      if (page && page->activeInHierarchy()) return true;
  return false;
}

}  // namespace zorn::app
