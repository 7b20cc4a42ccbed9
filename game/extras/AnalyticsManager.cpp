/*
 * Sends the rating window's answers as custom events, each with a single parameter named like its
 * event.
 */
#include "game/extras/AnalyticsManager.h"

#include <string>

#include "platform/engine/world.h"
#include "platform/services/analytics.h"

namespace zorn::game {

void AnalyticsManager::ReportRateApp(engine::World& world, int stars) {
  world.local<services::Analytics>().customEvent("rate_app", {{"rate_app", stars}});
}

// The view is copied into a string, so the parameter owns its text.
void AnalyticsManager::ReportRateType(engine::World& world, std::string_view type) {
  world.local<services::Analytics>().customEvent("rate_type", {{"rate_type", std::string(type)}});
}

}  // namespace zorn::game
