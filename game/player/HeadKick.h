#pragma once

// A kick of a transform's local rotation: from where it was toward that
// rotation times an offset, over a time, by frame time (the same motion per
// second at any frame rate).

#include "platform/engine/math.h"

namespace zorn::engine {
class Transform;
}

namespace zorn::game {

class HeadKick {
 public:
  // Starts from the transform's current local rotation.
  void Start(const engine::Transform& transform, const engine::Quaternion& offset, float seconds);
  bool Running() const { return running_; }
  // Advances by dt; writes the rotation while it runs.
  void Step(engine::Transform& transform, float dt);

 private:
  engine::Quaternion from_{1.0f, 0.0f, 0.0f, 0.0f};
  engine::Quaternion to_{1.0f, 0.0f, 0.0f, 0.0f};
  float seconds_ = 0.2f;
  float progress_ = 0.0f;
  bool running_ = false;
};

}  // namespace zorn::game
