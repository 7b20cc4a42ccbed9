/*
 * Keeps the chosen index inside the options and the caption in step with it. Changes to the
 * options made through the methods end in refreshShownValue, which corrects the index; only
 * setValue tells the listeners.
 */
#include "platform/ui/dropdown.h"

#include <algorithm>

#include "platform/ui/text.h"

namespace zorn::ui {

int Dropdown::clampValue(int value) const {
  // Without this the upper bound would be -1, below the lower one, which std::clamp does not
  // allow.
  if (options.empty()) return 0;
  return std::clamp(value, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::setValue(int value) {
  expanded_ = false;
  const int next = clampValue(value);
  if (next == value_) {
    // The same index may now carry another text.
    refreshShownValue();
    return;
  }
  value_ = next;
  refreshShownValue();
  onValueChanged.invoke(value_);
}

void Dropdown::setValueWithoutNotify(int value) {
  value_ = clampValue(value);
  refreshShownValue();
}

void Dropdown::addOptions(const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  refreshShownValue();
}

void Dropdown::clearOptions() {
  options.clear();
  value_ = 0;
  refreshShownValue();
}

void Dropdown::refreshShownValue() {
  // Shrinking the options moves the index without onValueChanged: index 4 among 3 options becomes
  // 2.
  value_ = clampValue(value_);
  if (captionText) captionText->text = options.empty() ? std::string() : options[value_];
}

void Dropdown::show() {
  if (isInteractable()) expanded_ = true;
}

Rect Dropdown::optionRect(int index) const {
  const engine::Ref<RectTransform> rect = getComponent<RectTransform>();
  if (!rect) return {};
  const Rect own = rect->rect();
  // Y grows upward: with the widget's bottom at 100 and height 30, option 0 spans 70 to 100,
  // option 1 40 to 70.
  return Rect{Vector2{own.min.x, own.min.y - own.size.y * static_cast<float>(index + 1)}, own.size};
}

int Dropdown::optionAt(engine::Vector2 point) const {
  if (!expanded_) return -1;
  for (int i = 0; i < static_cast<int>(options.size()); ++i)
    if (optionRect(i).contains(point)) return i;
  return -1;
}

void Dropdown::awake() {
  refreshShownValue();
}

void Dropdown::onDisable() {
  expanded_ = false;
}

void Dropdown::onPointerClick(const PointerEvent&) {
  if (expanded_)
    hide();
  else
    show();
}

}  // namespace zorn::ui
