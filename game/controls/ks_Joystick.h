#pragma once

// The movement stick: a background image that a finger presses and drags; the
// knob follows the finger within EdgeWidth of the background's size. The value
// is a vector of length at most 1 (x sideways, z forward), read every frame by
// the movement controller. One finger owns the stick from its down to its up.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/ui/color.h"
#include "platform/ui/pointer.h"

namespace zorn::ui {
class Image;
class RectTransform;
}  // namespace zorn::ui

namespace zorn::game {

class ks_Joystick : public engine::Component,
                    public ui::PointerDownHandler,
                    public ui::PointerUpHandler,
                    public ui::DragHandler {
 public:
  static constexpr int kNoPointer = -2;

  // How far the knob travels, as a fraction of the background's size.
  float EdgeWidth = 0.5f;
  // Tints of the background and the knob when idle and while pressed.
  ui::Color NormalColor{1.0f, 1.0f, 1.0f, 1.0f};
  ui::Color PressColor{1.0f, 1.0f, 1.0f, 1.0f};
  // [Units: s] Tint cross-fade on press and release.
  float Duration = 1.0f;
  // [Limit: 0..1) Values shorter than this read as zero, so a resting thumb
  // does not creep; beyond it the value is rescaled to still reach 1 at the rim.
  float DeadZone = 0.1f;
  // The knob.
  engine::Ref<ui::RectTransform> StickRect;
  // The pointer that owns the stick; kNoPointer for none.
  int lastId = kNoPointer;
  engine::Ref<ui::Image> stickImage;
  engine::Ref<ui::Image> backImage;
  // x sideways, z forward, y always 0; length at most 1.
  engine::Vector3 _inputVector{0.0f};

  float Horizontal() const { return _inputVector.x; }
  float Vertical() const { return _inputVector.z; }

  void start() override;
  void onPointerDown(const ui::PointerEvent& event) override;
  void onDrag(const ui::PointerEvent& event) override;
  void onPointerUp(const ui::PointerEvent& event) override;
  // Lets go of the stick (also when it is disabled under a finger).
  void Release();
  void onDisable() override;

 private:
  void fade(const ui::Color& color, float seconds);
};

}  // namespace zorn::game
