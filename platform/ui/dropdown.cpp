/*
 * Keeps a chosen index within the options and the caption in step with it. Each change of value or
 * options ends in refreshShownValue, which clamps again before it indexes the options; only
 * setValue raises onValueChanged.
 */
#include "platform/ui/dropdown.h"

#include <algorithm>

#include "platform/ui/text.h"

namespace zorn::ui {

int Dropdown::clampValue(int value) const {
  if (options.empty()) return 0;
  // With three options, 7 becomes 2 and -1 becomes 0.
  return std::clamp(value, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::setValue(int value) {
  expanded_ = false;
  const int next = clampValue(value);
  if (next == value_) {
    refreshShownValue();
    return;
  }
  // The value and caption are updated before the event, so listeners that read the dropdown see
  // the new choice.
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
  value_ = clampValue(value_);
  if (captionText) captionText->text = options.empty() ? std::string() : options[value_];
}

void Dropdown::show() {
  if (isInteractable()) expanded_ = true;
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
