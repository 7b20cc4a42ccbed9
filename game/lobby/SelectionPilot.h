#pragma once

// Plays the character selection for a headless client: once cards are up
// and none is chosen, it waits a moment and taps one (picked by seed)
// through the event system, as a finger would; without an event system it
// chooses the card directly. Put it beside the ks_PlayerSelector.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/random.h"
#include "platform/engine/transient.h"

namespace zorn::game {

class SelectionPilot : public engine::Component {
 public:
  // [Units: s of game time] from the cards showing to the tap.
  float Delay = 0.5f;
  std::uint32_t Seed = 1;
  // Finger id of the tap; one no player finger uses.
  int FingerId = 9;

  void awake() override;
  void update() override;

 private:
  engine::Transient<engine::Random> random_;
  float shownFor_ = 0.0f;
  bool tapped_ = false;
};

}  // namespace zorn::game
