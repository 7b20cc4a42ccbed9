#include "game/controls/TouchButton.h"

#include <algorithm>

namespace zorn::game {

void TouchButton::onPointerDown(const ui::PointerEvent& event) {
  if (std::find(pointers_.begin(), pointers_.end(), event.pointerId) != pointers_.end()) return;
  pointers_.push_back(event.pointerId);
  if (pointers_.size() == 1) onPress.invoke();
}

void TouchButton::onPointerUp(const ui::PointerEvent& event) {
  const auto found = std::find(pointers_.begin(), pointers_.end(), event.pointerId);
  if (found == pointers_.end()) return;
  pointers_.erase(found);
  // Held while any finger is on it: the second of two still holds the fire.
  if (pointers_.empty()) onRelease.invoke();
}

void TouchButton::onDisable() {
  // A hidden button lets go, or a held fire would keep firing.
  if (pointers_.empty()) return;
  pointers_.clear();
  onRelease.invoke();
}

}  // namespace zorn::game
