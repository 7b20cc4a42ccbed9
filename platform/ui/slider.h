#pragma once

#include "platform/engine/object.h"
#include "platform/ui/pointer.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace zorn::ui {

class Image;

// A value in [minValue, maxValue] set by touching or dragging along the
// widget's rectangle, left (min) to right (max). `fill`, when set, shows the
// value as its fill amount.
class Slider : public Selectable, public PointerDownHandler, public DragHandler {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  engine::Ref<Image> fill;
  UiEvent<float> onValueChanged;

  float value() const { return value_; }
  // Clamped to the range (and rounded with wholeNumbers); calls
  // onValueChanged when the value changes.
  void setValue(float value);
  void setValueWithoutNotify(float value);
  // 0 at minValue, 1 at maxValue; 0 for an empty range.
  float normalizedValue() const;
  void setNormalizedValue(float t);

  void awake() override;
  void onPointerDown(const PointerEvent& event) override;
  void onDrag(const PointerEvent& event) override;

 private:
  float clampValue(float value) const;
  void setFromPointer(const PointerEvent& event);
  void showValue();

  float value_ = 0.0f;
};

}  // namespace zorn::ui
