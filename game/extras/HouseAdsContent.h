#pragma once

// What the house ads show: the game's own maps, each as "Play <map>" over its
// preview picture, in menu order.

#include "platform/services/house_ads.h"

namespace zorn::game {

class ks_GameData;

services::HouseAdsSettings HouseAdsContent(const ks_GameData& data);

}  // namespace zorn::game
