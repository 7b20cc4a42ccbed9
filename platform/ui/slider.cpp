/*
 * Keeps a number within a range and sets it from pointer positions. A press or drag becomes a
 * fraction of the widget's width, then a value for setValue, which clamps it and, only on a
 * change, updates the fill and notifies listeners.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace zorn::ui {

float Slider::clampValue(float value) const {
  const float lo = std::min(minValue, maxValue);
  const float hi = std::max(minValue, maxValue);
  // std::clamp would let NaN through, and as NaN never equals itself, setValue would then notify
  // on each call.
  if (std::isnan(value)) value = lo;
  value = std::clamp(value, lo, hi);
  return wholeNumbers ? std::round(value) : value;
}

void Slider::setValue(float value) {
  const float next = clampValue(value);
  if (next == value_) return;
  value_ = next;
  showValue();
  onValueChanged.invoke(value_);
}

void Slider::setValueWithoutNotify(float value) {
  value_ = clampValue(value);
  showValue();
}

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0.0f;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) {
  // A reversed range works too: min 10, max 0 and t 0.25 give 7.5 before any rounding.
  setValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::awake() {
  // The initial 0 may lie outside this widget's range, so it is clamped here without calling
  // listeners.
  setValueWithoutNotify(value_);
}

void Slider::onPointerDown(const PointerEvent& event) {
  setFromPointer(event);
}

void Slider::onDrag(const PointerEvent& event) {
  setFromPointer(event);
}

void Slider::setFromPointer(const PointerEvent& event) {
  if (!isInteractable()) return;
  const engine::Ref<RectTransform> rect = getComponent<RectTransform>();
  if (!rect) return;
  const Rect area = rect->rect();
  if (area.size.x <= 0.0f) return;
  setNormalizedValue((event.position.x - area.min.x) / area.size.x);
}

void Slider::showValue() {
  if (fill) fill->setFillAmount(normalizedValue());
}

}  // namespace zorn::ui
