/*
 * Turns running totals into per-second rates by differencing against a stored baseline, which the
 * first sample only sets.
 */
#include "platform/net/traffic_stats.h"

namespace zorn::net {

void TrafficMeter::sample(const TrafficCounts& total, double now) {
  if (!started_) {
    started_ = true;
    since_ = now;
    at_ = total;
    return;
  }
  const double elapsed = now - since_;
  // The baseline stays put here, so short intervals add up until a second has passed.
  if (elapsed < 1.0) return;
  // A long frame spreads its traffic over the whole time it covered.
  auto rate = [elapsed](std::uint64_t to, std::uint64_t from) {
    // Unsigned: totals must never fall, or this wraps.
    return static_cast<double>(to - from) / elapsed;
  };
  rates_ = {rate(total.bytesIn, at_.bytesIn),       rate(total.bytesOut, at_.bytesOut),
            rate(total.messagesIn, at_.messagesIn), rate(total.messagesOut, at_.messagesOut),
            rate(total.callsIn, at_.callsIn),       rate(total.callsOut, at_.callsOut)};
  since_ = now;
  at_ = total;
}

}  // namespace zorn::net
