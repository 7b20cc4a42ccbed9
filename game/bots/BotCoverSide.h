#pragma once

// The side of a piece of cover away from the threat. A map marks each crate
// or wall with a cover point on either side; of the points that stand for
// the piece a bot chose (those within kSameCover of it), the one farthest
// from the threat is behind it. No casts: the registry's list only.

#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zorn::game {

class ks_AICoverPoint;

// [Units: m] Points this close to the chosen one mark the same piece of cover.
inline constexpr float kSameCover = 3.5f;

// `chosen` or a point of its piece farther from `threat`; never `except`.
ks_AICoverPoint* CoverAwayFromThreat(const std::vector<engine::Ref<ks_AICoverPoint>>& points,
                                     ks_AICoverPoint* chosen, engine::Vector3 threat,
                                     const ks_AICoverPoint* except);

}  // namespace zorn::game
