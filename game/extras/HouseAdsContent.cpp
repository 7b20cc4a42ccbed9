/*
 * Turns each entry of AllScenes into one ad, in the same order; with no scenes, no ads are added.
 */
#include "game/extras/HouseAdsContent.h"

#include "game/config/ks_GameData.h"

namespace zorn::game {

services::HouseAdsSettings HouseAdsContent(const ks_GameData& data) {
  services::HouseAdsSettings settings;
  for (const ks_GameData::SceneInfo& scene : data.AllScenes)
    settings.ads.push_back({"Play " + scene.ShowName, scene.Preview});
  return settings;
}

}  // namespace zorn::game
