#pragma once

#include <chrono>
#include <cstdint>

namespace zorn::engine {

// A source of monotonic time in seconds. The main loop, the relay transports
// and the service time all read one of these, so tests can drive time by hand.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() const = 0;
  std::int64_t nowMilliseconds() const { return static_cast<std::int64_t>(now() * 1000.0); }
};

// Wall time since construction.
class SystemClock final : public Clock {
 public:
  double now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Time that moves only when told to: what every test uses.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(double start = 0.0) : now_(start) {}
  double now() const override { return now_; }
  void advance(double seconds) { now_ += seconds; }
  void set(double seconds) { now_ = seconds; }

 private:
  double now_;
};

}  // namespace zorn::engine
