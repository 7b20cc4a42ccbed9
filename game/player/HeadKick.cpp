#include "game/player/HeadKick.h"

#include "platform/engine/transform.h"

namespace zorn::game {

void HeadKick::Start(const engine::Transform& transform, const engine::Quaternion& offset,
                     float seconds) {
  from_ = transform.localRotation();
  to_ = from_ * offset;
  // A kick of no length is over at once (and divides by nothing).
  seconds_ = seconds > 0.0f ? seconds : 0.0f;
  progress_ = 0.0f;
  running_ = true;
}

void HeadKick::Step(engine::Transform& transform, float dt) {
  if (!running_) return;
  progress_ = seconds_ > 0.0f ? progress_ + dt / seconds_ : 1.0f;
  if (progress_ >= 1.0f) {
    progress_ = 1.0f;
    running_ = false;
  }
  transform.setLocalRotation(engine::quat::slerp(from_, to_, progress_));
}

}  // namespace zorn::game
