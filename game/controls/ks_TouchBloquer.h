#pragma once

// Placed on every control: a finger that goes down on it is kept off the look
// pad until it comes up, even when it slides off the control.

#include <vector>

#include "platform/engine/component.h"
#include "platform/ui/pointer.h"

namespace zorn::game {

class ks_TouchBloquer : public engine::Component,
                        public ui::PointerDownHandler,
                        public ui::PointerUpHandler {
 public:
  void onPointerDown(const ui::PointerEvent& event) override;
  void onPointerUp(const ui::PointerEvent& event) override;
  // A control hidden under a finger lets it go: it may steer the camera again.
  void onDisable() override;

 private:
  // The fingers this control keeps off the look pad.
  std::vector<int> held_;
  // Fingers let go when the control was hidden; their late up is expected.
  std::vector<int> released_;
};

}  // namespace zorn::game
