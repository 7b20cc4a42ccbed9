/*
 * Turns one finger's position over the background into a movement vector and a knob offset. A
 * press claims the stick by storing its pointer id and is handled at once as a drag; later drags
 * and the release count only for that id. Release zeroes the vector, centres the knob and restores
 * the idle tint, and disabling the component while held does the same.
 */
#include "game/controls/ks_Joystick.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace zorn::game {

namespace {
constexpr float kStartFade = 0.1f;
}

void ks_Joystick::start() {
  if (!StickRect) {
    engine::Log::error("Please add the stick for joystick work!.");
    setEnabled(false);
    return;
  }
  if (engine::Ref<ui::Image> back = getComponent<ui::Image>()) {
    backImage = back;
    stickImage = StickRect->getComponent<ui::Image>();
    fade(NormalColor, kStartFade);
  }
}

void ks_Joystick::fade(const ui::Color& color, float seconds) {
  if (backImage) backImage->crossFadeColor(color, seconds, true);
  if (stickImage) stickImage->crossFadeColor(color, seconds, true);
}

void ks_Joystick::onPointerDown(const ui::PointerEvent& event) {
  if (lastId != kNoPointer) return;
  lastId = event.pointerId;
  // Needs lastId set first, as onDrag drops events from other pointers. A press off centre thus
  // gives a value without any movement.
  onDrag(event);
  fade(PressColor, Duration);
}

void ks_Joystick::onDrag(const ui::PointerEvent& event) {
  if (event.pointerId != lastId) return;
  engine::Ref<ui::RectTransform> back = getComponent<ui::RectTransform>();
  if (!back) return;
  const ui::Rect rect = back->rect();
  if (rect.size.x <= 0.0f || rect.size.y <= 0.0f) return;
  const engine::Vector2 local = event.position - rect.min;
  // Maps the rectangle to -1..1 on both axes: on a width of 240, x = 180 gives 0.5.
  engine::Vector2 raw{2.0f * local.x / rect.size.x - 1.0f, 2.0f * local.y / rect.size.y - 1.0f};
  const float length = glm::length(raw);
  if (length > 1.0f) raw /= length;
  // The knob follows the finger; the value leaves out the dead zone.
  const float reach = std::min(length, 1.0f);
  engine::Vector2 value{0.0f};
  // With DeadZone 0.1, a reach of 0.5 gives 0.4 / 0.9 = 0.44 and a reach of 1 still gives 1.
  // Dividing by reach keeps the direction.
  if (reach > DeadZone && reach > 0.0f)
    value = raw * ((reach - DeadZone) / (1.0f - DeadZone) / reach);
  _inputVector = engine::Vector3{value.x, 0.0f, value.y};
  if (StickRect)
    StickRect->anchoredPosition =
        engine::Vector2{raw.x * rect.size.x * EdgeWidth, raw.y * rect.size.y * EdgeWidth};
}

void ks_Joystick::onPointerUp(const ui::PointerEvent& event) {
  if (event.pointerId != lastId) return;
  Release();
}

void ks_Joystick::Release() {
  lastId = kNoPointer;
  if (StickRect) StickRect->anchoredPosition = engine::Vector2{0.0f};
  _inputVector = engine::Vector3{0.0f};
  fade(NormalColor, Duration);
}

void ks_Joystick::onDisable() {
  if (lastId != kNoPointer) Release();
}

}  // namespace zorn::game
