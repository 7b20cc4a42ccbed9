/*
 * Spends a per-window allowance of log lines; no timer runs, so a window's end is noticed by the
 * next call after it, which logs the count before its own line.
 */
#include "platform/net/refusal_log.h"

#include "platform/engine/log.h"

namespace zorn::net {

void RefusalLog::write(double now, std::size_t linesPerWindow, double window, std::string_view who,
                       std::string_view line) {
  if (now - windowStart_ >= window) {
    if (suppressed_ > 0) {
      engine::Log::warning("{} more refusals of {} not logged in the last {} s", suppressed_, who,
                           window);
    }
    windowStart_ = now;
    written_ = 0;
    suppressed_ = 0;
  }
  if (written_ >= linesPerWindow) {
    ++suppressed_;
    return;
  }
  ++written_;
  engine::Log::warning("{}", line);
}

}  // namespace zorn::net
