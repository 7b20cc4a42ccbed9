#pragma once

// The look pad: the drag of the free finger (ks_TouchHelper::GetUsableTouch)
// in screen units during this frame. Refreshed once per frame, on the pad's
// update or on the first read of the frame, whichever comes first, so readers
// never see last frame's drag whatever the update order.

#include "platform/engine/component.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zorn::game {

class ks_TouchPad : public engine::Component {
 public:
  // The look finger's movement during this frame, in screen units.
  float Horizontal = 0.0f;
  float Vertical = 0.0f;
  // The look finger's touch record and id (-1 for none).
  engine::Touch m_Touch;
  int m_TouchID = -1;

  // The world's pad, found and cached on first use; none without one.
  static engine::Ref<ks_TouchPad> Instance(engine::World& world);

  // (Horizontal, Vertical) x sensitivity x frame time.
  engine::Vector2 GetInput(float sensitivity);
  // Reads this frame's touches once; later calls in the same frame do nothing.
  void Refresh();

  void update() override;

 private:
  long long refreshedFrame_ = -1;
};

}  // namespace zorn::game
