#pragma once

// A control that acts on the finger going down and coming up (a game button
// must answer at once, not on release like a menu button). An up arrives
// whether the finger ends over the button or not, and when it is cancelled.

#include "platform/engine/component.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui_event.h"

namespace zorn::game {

class ks_TouchButton : public engine::Component,
                       public ui::PointerDownHandler,
                       public ui::PointerUpHandler {
 public:
  ui::UiEvent<> onPress;
  ui::UiEvent<> onRelease;
  // A finger is on the button.
  bool isPressed() const { return pointer_ != kNone; }

  void onPointerDown(const ui::PointerEvent& event) override;
  void onPointerUp(const ui::PointerEvent& event) override;
  void onDisable() override;

 private:
  static constexpr int kNone = -1000;
  // The finger that holds it; a second finger does not press it again.
  int pointer_ = kNone;
};

}  // namespace zorn::game
