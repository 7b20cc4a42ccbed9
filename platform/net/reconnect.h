#pragma once

// How a client in a room comes back after its connection to the relay is
// lost (the server restarted, or the link went down): it keeps the room as it
// knew it, reconnects with a growing delay, rejoins under its own actor
// number and sends its part of the room state again.

#include "platform/engine/random.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace zorn::net {

struct ReconnectSettings {
  bool enabled = false;
  double firstDelay = 0.5;  // [Units: s] [Limit: > 0] before the first attempt
  double maxDelay = 4.0;    // [Units: s] the delay doubles up to this
  // The part of each delay drawn at random, so the clients of a restarted
  // server do not all knock at once. [Limit: 0..1]
  double spread = 0.5;
  // Past this since the loss the client gives up: it leaves the room and is
  // disconnected. [Units: s]
  double giveUpAfter = 30.0;
  // A player that was not the master waits this long for the master to bring
  // the room back, then brings it back itself from its own copy. [Units: s]
  double masterGrace = 5.0;
  double joinRetryDelay = 0.25;  // [Units: s] between joins of a room not back yet
};

// The delays between reconnect attempts: firstDelay, doubled each attempt up
// to maxDelay, each shortened by a random part of up to `spread` of it. The
// draws replay from the seed (one per client: its identity).
class ReconnectBackoff {
 public:
  ReconnectBackoff(const ReconnectSettings& settings, std::uint32_t seed)
      : settings_(settings), random_(seed) {}
  void reset() { attempts_ = 0; }
  // The delay before the next attempt; counts the attempt. [Units: s]
  double next() {
    double delay = settings_.firstDelay;
    for (int i = 0; i < attempts_ && delay < settings_.maxDelay; ++i) delay *= 2.0;
    ++attempts_;
    delay = std::min(delay, std::max(settings_.maxDelay, settings_.firstDelay));
    const double spread = std::clamp(settings_.spread, 0.0, 1.0);
    return delay * (1.0 - spread * static_cast<double>(random_.value()));
  }
  int attempts() const { return attempts_; }

  // A seed from a client's identity (FNV-1a: the same on every compiler).
  static std::uint32_t seedOf(std::string_view identity) {
    std::uint32_t hash = 2166136261u;
    for (char c : identity) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 16777619u;
    }
    return hash;
  }

 private:
  const ReconnectSettings& settings_;
  engine::Random random_;
  int attempts_ = 0;
};

}  // namespace zorn::net
