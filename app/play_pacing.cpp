/*
 * Spaces frames by a due time that Shown moves on and WaitBefore measures against.
 */
#include "app/play_pacing.h"

#include <algorithm>

namespace zorn::app {

FramePacer::FramePacer(double framesPerSecond)
    : interval_(framesPerSecond > 0.0 ? 1.0 / framesPerSecond : 0.0) {}

double FramePacer::WaitBefore(double now) const {
  if (interval_ <= 0.0 || !started_) return 0.0;
  return std::max(0.0, nextAt_ - now);
}

void FramePacer::Shown(double now) {
  if (interval_ <= 0.0) return;
  // With an interval of 0.1 and 1.0 due, a frame at 1.03 makes 1.1 due, one at 1.25 makes it 1.35.
  const bool behind = !started_ || now - nextAt_ >= interval_;
  nextAt_ = behind ? now + interval_ : nextAt_ + interval_;
  started_ = true;
}

}  // namespace zorn::app
