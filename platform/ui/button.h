#pragma once

#include <vector>

#include "platform/ui/pointer.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace zorn::ui {

// onClick when a finger goes down and comes up over it. isPressed() while a
// finger that went down on it is still down (hold-to-fire buttons).
class Button : public Selectable,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler {
 public:
  UiEvent<> onClick;

  bool isPressed() const { return !pressedBy_.empty(); }
  // A click from code (a key binding, a test); ignored when not interactable.
  void press();

  void onPointerDown(const PointerEvent& event) override;
  void onPointerUp(const PointerEvent& event) override;
  void onPointerClick(const PointerEvent& event) override;
  void onDisable() override;

 private:
  std::vector<int> pressedBy_;
};

}  // namespace zorn::ui
