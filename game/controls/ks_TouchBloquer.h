#pragma once

// Placed on every control: a finger that goes down on it is kept off the look
// pad until it comes up, even when it slides off the control.

#include "platform/engine/component.h"
#include "platform/ui/pointer.h"

namespace zorn::game {

class ks_TouchBloquer : public engine::Component,
                        public ui::PointerDownHandler,
                        public ui::PointerUpHandler {
 public:
  void onPointerDown(const ui::PointerEvent& event) override;
  void onPointerUp(const ui::PointerEvent& event) override;
};

}  // namespace zorn::game
