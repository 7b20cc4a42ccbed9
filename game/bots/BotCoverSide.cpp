#include "game/bots/BotCoverSide.h"

#include "game/bots/ks_AICoverPoint.h"
#include "platform/engine/transform.h"

namespace zorn::game {

ks_AICoverPoint* CoverAwayFromThreat(const std::vector<engine::Ref<ks_AICoverPoint>>& points,
                                     ks_AICoverPoint* chosen, engine::Vector3 threat,
                                     const ks_AICoverPoint* except) {
  if (chosen == nullptr) return nullptr;
  const engine::Vector3 at = chosen->transform().position();
  ks_AICoverPoint* best = chosen;
  float bestDistance = glm::distance(at, threat);
  for (const engine::Ref<ks_AICoverPoint>& point : points) {
    if (!point || point.get() == except || point.get() == chosen) continue;
    const engine::Vector3 there = point->transform().position();
    if (glm::distance(there, at) > kSameCover) continue;
    const float d = glm::distance(there, threat);
    if (d > bestDistance) {
      best = point.get();
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace zorn::game
