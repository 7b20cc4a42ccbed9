#pragma once

// The blood over the local player's view: the damage manager's Blood texture
// over the whole screen, as opaque as its overlay value (raised by each hit,
// fading back), drawn through the world's draw recorder each frame it shows.

#include "platform/engine/component.h"

namespace zorn::game {

class BloodOverlay : public engine::Component {
 public:
  // Below this opacity nothing is drawn.
  static constexpr float kMinAlpha = 0.01f;

  void lateUpdate() override;
};

}  // namespace zorn::game
