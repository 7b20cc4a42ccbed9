#pragma once

#include <algorithm>
#include <cstdint>
#include <map>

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

// One rate limit per sender: the requests of one kind that each actor may
// make, a burst at once and then a steady rate (pick-ups, kits, air drops,
// chat lines). A sender's first request sets its limit.
class SenderRates {
 public:
  // Takes one request of `sender` at `now` [s]; `rate` per second after a burst of `burst`.
  bool take(std::int32_t sender, double now, double rate, double burst) {
    return buckets_.try_emplace(sender, rate, burst, now).first->second.take(now);
  }
  void forget(std::int32_t sender) { buckets_.erase(sender); }

 private:
  std::map<std::int32_t, TokenBucket> buckets_;
};

}  // namespace zorn::net
