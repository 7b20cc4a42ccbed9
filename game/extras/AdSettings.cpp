/*
 * Hands out the ad key compiled in through ZORN_AD_APP_KEY.
 */
#include "game/extras/AdSettings.h"

namespace zorn::game {

std::string_view AdAppKey() {
  return ZORN_AD_APP_KEY;
}

}  // namespace zorn::game
