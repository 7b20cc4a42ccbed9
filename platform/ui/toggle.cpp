/*
 * Flips a stored state on a click while interactable, updating the state and its graphic before
 * listeners run, so they see the new value.
 */
#include "platform/ui/toggle.h"

#include "platform/ui/graphic.h"

namespace zorn::ui {

void Toggle::setIsOn(bool on) {
  if (on == isOn_) return;
  setIsOnWithoutNotify(on);
  onValueChanged.invoke(on);
}

void Toggle::setIsOnWithoutNotify(bool on) {
  isOn_ = on;
  showState();
}

void Toggle::awake() {
  showState();
}

void Toggle::onPointerClick(const PointerEvent&) {
  if (isInteractable()) setIsOn(!isOn_);
}

void Toggle::showState() {
  if (graphic) graphic->setEnabled(isOn_);
}

}  // namespace zorn::ui
