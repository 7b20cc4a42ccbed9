/*
 * Gathers input events into key bit sets, a touch list and named axes. Events mark keys as pressed
 * or released and give touches a phase; advance then drops those one-frame marks, so it belongs
 * after a frame's readers and before the next events. Held keys and axis values last until an
 * event or reset changes them.
 */
#include "platform/engine/input.h"

#include <algorithm>

namespace zorn::engine {

void InputState::pressKey(KeyCode key) {
  if (key == KeyCode::None || key == KeyCode::Count) return;
  // Only a change from up to down counts, so a repeated press of a held key adds nothing.
  if (!held_[index(key)]) pressed_[index(key)] = true;
  held_[index(key)] = true;
}

void InputState::releaseKey(KeyCode key) {
  if (key == KeyCode::None || key == KeyCode::Count) return;
  // A key pressed and released before advance ends up in both pressed_ and released_, though no
  // longer held.
  if (held_[index(key)]) released_[index(key)] = true;
  held_[index(key)] = false;
}

// The pointer leads into touches_, so adding or erasing touches can invalidate it.
Touch* InputState::find(int fingerId) {
  auto found = std::find_if(touches_.begin(), touches_.end(),
                            [&](const Touch& t) { return t.fingerId == fingerId; });
  return found == touches_.end() ? nullptr : &*found;
}

std::optional<Touch> InputState::findTouch(int fingerId) const {
  auto found = std::find_if(touches_.begin(), touches_.end(),
                            [&](const Touch& t) { return t.fingerId == fingerId; });
  if (found == touches_.end()) return std::nullopt;
  return *found;
}

void InputState::beginTouch(int fingerId, Vector2 position) {
  // Reusing the entry avoids a second one for the same finger, even if its earlier touch ended
  // this frame.
  if (Touch* touch = find(fingerId)) {
    *touch = Touch{fingerId, position, Vector2{0.0f}, TouchPhase::Began};
    return;
  }
  touches_.push_back(Touch{fingerId, position, Vector2{0.0f}, TouchPhase::Began});
}

void InputState::moveTouch(int fingerId, Vector2 position) {
  Touch* touch = find(fingerId);
  if (touch == nullptr || touch->phase == TouchPhase::Ended ||
      touch->phase == TouchPhase::Canceled) {
    return;
  }
  // Several moves in one frame add up to one delta.
  touch->deltaPosition += position - touch->position;
  // Must come after the delta, which needs the old position: moving x from 10 to 13 to 15 adds 3
  // and 2, giving 5.
  touch->position = position;
  // A finger that went down this frame keeps Began so the press is not missed.
  if (touch->phase != TouchPhase::Began) touch->phase = TouchPhase::Moved;
}

// The touch stays listed as Ended until advance, so readers can still see it; an unknown finger is
// ignored.
void InputState::endTouch(int fingerId) {
  if (Touch* touch = find(fingerId)) touch->phase = TouchPhase::Ended;
}

void InputState::cancelTouch(int fingerId) {
  if (Touch* touch = find(fingerId)) touch->phase = TouchPhase::Canceled;
}

void InputState::setAxis(std::string_view name, float value) {
  auto found = axes_.find(name);
  if (found == axes_.end()) {
    axes_.emplace(std::string(name), value);
  } else {
    found->second = value;
  }
}

float InputState::getAxis(std::string_view name) const {
  auto found = axes_.find(name);
  return found == axes_.end() ? 0.0f : found->second;
}

void InputState::reset() {
  // Runs before held_ is cleared, or the release of those keys would be lost.
  released_ |= held_;
  held_.reset();
  pressed_.reset();
  for (Touch& touch : touches_) touch.phase = TouchPhase::Canceled;
  for (auto& [name, value] : axes_) value = 0.0f;
}

void InputState::advance() {
  pressed_.reset();
  released_.reset();
  // Finished touches go first, or the loop below would bring them back as Stationary.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& touch : touches_) {
    touch.phase = TouchPhase::Stationary;
    touch.deltaPosition = Vector2{0.0f};
  }
}

}  // namespace zorn::engine
