#pragma once

// How a client in a room comes back after its connection to the relay is
// lost (the server restarted, or the link went down): it keeps the room as it
// knew it, reconnects with a growing delay, rejoins under its own actor
// number and sends its part of the room state again.

#include <algorithm>

namespace zorn::net {

struct ReconnectSettings {
  bool enabled = false;
  double firstDelay = 0.25;  // [Units: s] [Limit: > 0] before the first attempt
  double maxDelay = 4.0;     // [Units: s] the delay doubles up to this
  // Past this since the loss the client gives up: it leaves the room and is
  // disconnected. [Units: s]
  double giveUpAfter = 30.0;
  // A player that was not the master waits this long for the master to bring
  // the room back, then brings it back itself from its own copy. [Units: s]
  double masterGrace = 5.0;
  double joinRetryDelay = 0.25;  // [Units: s] between joins of a room not back yet
};

// The delays between reconnect attempts: firstDelay, doubled each attempt up
// to maxDelay.
class ReconnectBackoff {
 public:
  explicit ReconnectBackoff(const ReconnectSettings& settings) : settings_(settings) {}
  void reset() { attempts_ = 0; }
  // The delay before the next attempt; counts the attempt.
  double next() {
    double delay = settings_.firstDelay;
    for (int i = 0; i < attempts_ && delay < settings_.maxDelay; ++i) delay *= 2.0;
    ++attempts_;
    return std::min(delay, std::max(settings_.maxDelay, settings_.firstDelay));
  }
  int attempts() const { return attempts_; }

 private:
  const ReconnectSettings& settings_;
  int attempts_ = 0;
};

}  // namespace zorn::net
