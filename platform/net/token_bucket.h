#pragma once

#include <algorithm>

namespace zorn::net {

// A rate limit: up to `burst` at once, refilled at `rate` per second.
class TokenBucket {
 public:
  TokenBucket() = default;
  TokenBucket(double rate, double burst, double now)
      : rate_(rate), burst_(burst), tokens_(burst), last_(now) {}

  // Takes amount if it is there; false (taking nothing) when it is not.
  bool take(double now, double amount = 1.0) {
    tokens_ = std::min(burst_, tokens_ + (now - last_) * rate_);
    last_ = now;
    if (tokens_ < amount) return false;
    tokens_ -= amount;
    return true;
  }

 private:
  double rate_ = 0.0;
  double burst_ = 0.0;
  double tokens_ = 0.0;
  double last_ = 0.0;
};

}  // namespace zorn::net
