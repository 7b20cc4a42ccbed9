/*
 * Two linear scans over a list of cover points, one for the point of the chosen piece farthest
 * from a threat, one for the nearest point on another piece. Both skip empty references and use
 * OfPiece to pass over candidates of the piece being left.
 */
#include "game/bots/BotCoverSide.h"

#include "game/bots/ks_AICoverPoint.h"
#include "platform/engine/transform.h"

namespace zorn::game {
namespace {

// A null `left` excludes nothing.
bool OfPiece(const ks_AICoverPoint& point, const ks_AICoverPoint* left) {
  return left != nullptr &&
         (&point == left ||
          glm::distance(point.transform().position(), left->transform().position()) <= kSameCover);
}

}  // namespace

ks_AICoverPoint* CoverAwayFromThreat(const std::vector<engine::Ref<ks_AICoverPoint>>& points,
                                     ks_AICoverPoint* chosen, engine::Vector3 threat,
                                     const ks_AICoverPoint* left) {
  if (chosen == nullptr) return nullptr;
  const engine::Vector3 at = chosen->transform().position();
  ks_AICoverPoint* best = chosen;
  float bestDistance = glm::distance(at, threat);
  for (const engine::Ref<ks_AICoverPoint>& point : points) {
    if (!point || point.get() == chosen || OfPiece(*point, left)) continue;
    const engine::Vector3 there = point->transform().position();
    // Measured from the chosen point, not the best so far, so the search cannot creep along a row
    // of crates. With chosen at x = 0 and the threat at x = 10, a point at -2 wins with 12 m; one
    // at -5 is skipped.
    if (glm::distance(there, at) > kSameCover) continue;
    const float d = glm::distance(there, threat);
    if (d > bestDistance) {
      best = point.get();
      bestDistance = d;
    }
  }
  return best;
}

ks_AICoverPoint* NearestOffPiece(const std::vector<engine::Ref<ks_AICoverPoint>>& points,
                                 engine::Vector3 from, float below, const ks_AICoverPoint* left) {
  ks_AICoverPoint* best = nullptr;
  // Starting at `below` makes it an exclusive limit; null is returned when nothing is closer.
  float bestDistance = below;
  for (const engine::Ref<ks_AICoverPoint>& point : points) {
    if (!point || OfPiece(*point, left)) continue;
    const float d = glm::distance(from, point->transform().position());
    if (d < bestDistance) {
      best = point.get();
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace zorn::game
