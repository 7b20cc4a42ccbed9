#pragma once

#include "platform/engine/component.h"

namespace zorn::game {

// Base of networked game components. The network queries (own view, team,
// game mode, player lookups) are added on top of this by the match layer.
class ks_NexoHelper : public engine::Component {};

}  // namespace zorn::game
