#include "platform/engine/time.h"

#include <cmath>

#include "platform/engine/log.h"

namespace zorn::engine {
namespace {

// Float settings such as 0.02f become the decimal they were written as, so
// fixed steps line up with frame times given in decimal seconds.
double decimal(float seconds) {
  return std::round(static_cast<double>(seconds) * 1e9) / 1e9;
}

}  // namespace

void Time::setFixedDeltaTime(float seconds) {
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
    Log::error("Fixed step must be above 0 seconds, got {}", seconds);
    return;
  }
  fixedDeltaTime_ = decimal(seconds);
  if (maximumDeltaTime_ < fixedDeltaTime_) maximumDeltaTime_ = fixedDeltaTime_;
}

void Time::setMaximumDeltaTime(float seconds) {
  if (!(decimal(seconds) >= fixedDeltaTime_) || !std::isfinite(seconds)) {
    Log::error("Maximum frame time must be at least the fixed step ({}), got {}", fixedDeltaTime_,
               seconds);
    return;
  }
  maximumDeltaTime_ = decimal(seconds);
}

void Time::setTimeScale(float scale) {
  if (!(scale >= 0.0f) || !std::isfinite(scale)) {
    Log::error("Time scale must be 0 or more, got {}", scale);
    return;
  }
  timeScale_ = scale;
}

}  // namespace zorn::engine
