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

// `chosen` or a point of its piece farther from `threat`; never a point of
// the piece `left` stands for.
ks_AICoverPoint* CoverAwayFromThreat(const std::vector<engine::Ref<ks_AICoverPoint>>& points,
                                     ks_AICoverPoint* chosen, engine::Vector3 threat,
                                     const ks_AICoverPoint* left);

// The point nearest `from` and closer than `below` [m] that is not of the
// piece `left` stands for (a switch goes to another crate, not round this
// one); first in the list on ties.
ks_AICoverPoint* NearestOffPiece(const std::vector<engine::Ref<ks_AICoverPoint>>& points,
                                 engine::Vector3 from, float below, const ks_AICoverPoint* left);

}  // namespace zorn::game
