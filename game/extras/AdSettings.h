#pragma once

#include <string_view>

namespace zorn::game {

// The ad network's application key, set with -DZORN_AD_APP_KEY=... when the
// build is configured (empty when not set; the house ads need none).
std::string_view AdAppKey();

// The SDK's integration check is a diagnostic for development builds only.
#ifdef NDEBUG
inline constexpr bool kValidateAdIntegration = false;
#else
inline constexpr bool kValidateAdIntegration = true;
#endif

}  // namespace zorn::game
