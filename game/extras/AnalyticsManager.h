#pragma once

// The rating prompt's two analytics reports, to the world's services::Analytics.

#include <string_view>

namespace zorn::engine {
class World;
}

namespace zorn::game {

class AnalyticsManager {
 public:
  // Event "rate_app" with "rate_app" = stars (int).
  static void ReportRateApp(engine::World& world, int stars);
  // Event "rate_type" with "rate_type" = type (text).
  static void ReportRateType(engine::World& world, std::string_view type);
};

}  // namespace zorn::game
