/*
 * Records the ids of pointers that went down while the button was interactable and sends clicks
 * through press(); ups and disabling drop ids whether or not it is interactable.
 */
#include "platform/ui/button.h"

#include <algorithm>

namespace zorn::ui {

void Button::press() {
  if (isInteractable()) onClick.invoke();
}

void Button::onPointerDown(const PointerEvent& event) {
  if (isInteractable()) pressedBy_.push_back(event.pointerId);
}

void Button::onPointerUp(const PointerEvent& event) {
  std::erase(pressedBy_, event.pointerId);
}

void Button::onPointerClick(const PointerEvent&) {
  press();
}

void Button::onDisable() {
  pressedBy_.clear();
}

}  // namespace zorn::ui
