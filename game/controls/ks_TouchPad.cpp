#include "game/controls/ks_TouchPad.h"

#include "game/controls/ks_TouchHelper.h"
#include "game/core/SceneInstance.h"
#include "platform/engine/world.h"

namespace zorn::game {

engine::Ref<ks_TouchPad> ks_TouchPad::Instance(engine::World& world) {
  return SceneInstance<ks_TouchPad, SceneSearch::ActiveOnly>::Get(world);
}

void ks_TouchPad::update() {
  Refresh();
}

void ks_TouchPad::Refresh() {
  const long long frame = static_cast<long long>(world().time().frameCount());
  if (frame == refreshedFrame_) return;
  refreshedFrame_ = frame;
  m_TouchID = ks_TouchHelper::GetUsableTouch(world());
  // With no look finger the drag is over: a kept value would turn the camera
  // on and on after a finger vanished without an end (input reset).
  Horizontal = 0.0f;
  Vertical = 0.0f;
  if (m_TouchID == -1) return;
  std::optional<engine::Touch> touch = world().local<engine::InputState>().findTouch(m_TouchID);
  if (!touch) return;
  m_Touch = *touch;
  if (m_Touch.phase == engine::TouchPhase::Moved) {
    Horizontal = m_Touch.deltaPosition.x;
    Vertical = m_Touch.deltaPosition.y;
  }
}

engine::Vector2 ks_TouchPad::GetInput(float sensitivity) {
  Refresh();
  const float step = world().time().deltaTime();
  return engine::Vector2{Horizontal * sensitivity * step, Vertical * sensitivity * step};
}

}  // namespace zorn::game
