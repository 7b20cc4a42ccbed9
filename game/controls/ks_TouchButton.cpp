#include "game/controls/ks_TouchButton.h"

namespace zorn::game {

void ks_TouchButton::onPointerDown(const ui::PointerEvent& event) {
  if (pointer_ != kNone) return;
  pointer_ = event.pointerId;
  onPress.invoke();
}

void ks_TouchButton::onPointerUp(const ui::PointerEvent& event) {
  if (event.pointerId != pointer_) return;
  pointer_ = kNone;
  onRelease.invoke();
}

void ks_TouchButton::onDisable() {
  // A hidden button lets go, or a held fire would keep firing.
  if (pointer_ == kNone) return;
  pointer_ = kNone;
  onRelease.invoke();
}

}  // namespace zorn::game
