/*
 * Fills game data by hand and checks the house ads made from it: no scenes give no ads, and two
 * maps give two ads in the same order, titled "Play" plus the map's name, with its preview as
 * picture.
 */
#include <gtest/gtest.h>

#include "game/config/ks_GameData.h"
#include "game/extras/HouseAdsContent.h"

namespace zorn::game {
namespace {

TEST(HouseAdsContentOfTheGame, EveryMapBecomesAnAdInMenuOrderAndNoMapsMeansNone) {
  ks_GameData data;
  EXPECT_TRUE(HouseAdsContent(data).ads.empty());
  data.AllScenes = {{"Depot", "", "Depot", "DepotPreview"},
                    {"Harbor", "", "Harbor", "HarborPreview"}};
  const services::HouseAdsSettings settings = HouseAdsContent(data);
  ASSERT_EQ(settings.ads.size(), 2u);
  EXPECT_EQ(settings.ads[0].title, "Play Depot");
  EXPECT_EQ(settings.ads[0].picture, "DepotPreview");
  EXPECT_EQ(settings.ads[1].title, "Play Harbor");
  // A house video names no reward: the game grants none.
  EXPECT_EQ(settings.rewardedPlacement.rewardAmount, 0);
}

}  // namespace
}  // namespace zorn::game
