#pragma once

// A control that acts on the finger going down and coming up (a game button
// must answer at once, not on release like a menu button). An up arrives
// whether the finger ends over the button or not, and when it is cancelled.

#include <vector>

#include "platform/engine/component.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui_event.h"

namespace zorn::game {

class TouchButton : public engine::Component,
                    public ui::PointerDownHandler,
                    public ui::PointerUpHandler {
 public:
  ui::UiEvent<> onPress;
  ui::UiEvent<> onRelease;
  // A finger is on the button.
  bool isPressed() const { return !pointers_.empty(); }

  void onPointerDown(const ui::PointerEvent& event) override;
  void onPointerUp(const ui::PointerEvent& event) override;
  void onDisable() override;

 private:
  // The fingers on it, first first: pressed by the first, released by the last.
  std::vector<int> pointers_;
};

}  // namespace zorn::game
