#pragma once

#include <cmath>
#include <cstdint>

#include "platform/engine/clock.h"

namespace zorn::engine {

namespace detail {
// Whether game time `now` has reached `due`. Delays often arrive as floats
// (0.1f is 0.10000000149), so the slack scales with the float precision of due.
inline bool timeReached(double now, double due) {
  return now + 1e-9 + std::abs(due) * 1.2e-7 >= due;
}
}  // namespace detail

// The clocks of one world, advanced by World::step. All values are seconds.
// Game time is scaled and capped per frame; unscaled time is neither.
class Time {
 public:
  // Scaled game time since the world started, as of this frame (or fixed step).
  float time() const { return static_cast<float>(inFixedStep_ ? fixedTime_ : time_); }
  double timeAsDouble() const { return inFixedStep_ ? fixedTime_ : time_; }
  // Scaled length of this frame; inside a fixed step, the fixed step.
  float deltaTime() const {
    return static_cast<float>(inFixedStep_ ? fixedDeltaTime_ : deltaTime_);
  }
  float unscaledTime() const { return static_cast<float>(unscaledTime_); }
  float unscaledDeltaTime() const { return static_cast<float>(unscaledDeltaTime_); }
  // Game time of the last fixed step.
  float fixedTime() const { return static_cast<float>(fixedTime_); }
  // Game time between fixed steps. [Limit: > 0] Default 0.02.
  float fixedDeltaTime() const { return static_cast<float>(fixedDeltaTime_); }
  void setFixedDeltaTime(float seconds);
  // Longest frame that advances game time; longer frames are cut to it, which
  // also caps the fixed steps run per frame. [Limit: >= fixed step] Default 0.3333.
  float maximumDeltaTime() const { return static_cast<float>(maximumDeltaTime_); }
  void setMaximumDeltaTime(float seconds);
  // [Limit: >= 0] 0 freezes game time and fixed steps; unscaled time runs on.
  float timeScale() const { return static_cast<float>(timeScale_); }
  void setTimeScale(float scale);
  // Frames begun so far; the first World::step is frame 1.
  std::int64_t frameCount() const { return frameCount_; }
  // Wall time from the world's clock since the world was made.
  double realtimeSinceStartup() const {
    return clock_ != nullptr ? clock_->now() - clockStart_ : 0.0;
  }
  bool inFixedTimeStep() const { return inFixedStep_; }

 private:
  friend class World;
  friend struct WaitRequest;

  const Clock* clock_ = nullptr;
  double clockStart_ = 0.0;
  double time_ = 0.0;
  double deltaTime_ = 0.0;
  double unscaledTime_ = 0.0;
  double unscaledDeltaTime_ = 0.0;
  double fixedTime_ = 0.0;
  double fixedDeltaTime_ = 0.02;
  double maximumDeltaTime_ = 0.3333;
  double timeScale_ = 1.0;
  std::int64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace zorn::engine
