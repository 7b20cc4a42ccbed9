#pragma once

// What a relay client sends and receives: bytes, messages (one transport
// packet each) and the remote calls among them, in each direction, as totals
// since the client was made and as rates over the last whole second; with
// the round trip and the share of packets the link lost.

#include <cstdint>

namespace zorn::net {

struct TrafficCounts {
  std::uint64_t bytesIn = 0;
  std::uint64_t bytesOut = 0;
  std::uint64_t messagesIn = 0;
  std::uint64_t messagesOut = 0;
  std::uint64_t callsIn = 0;  // remote calls, a part of the messages
  std::uint64_t callsOut = 0;
};

struct TrafficRates {  // [Units: 1/s, bytes/s]
  double bytesIn = 0.0;
  double bytesOut = 0.0;
  double messagesIn = 0.0;
  double messagesOut = 0.0;
  double callsIn = 0.0;
  double callsOut = 0.0;
};

struct TrafficStats {
  TrafficCounts total;
  TrafficRates perSecond;  // over the last whole second; 0 before the first
  int pingMs = 0;          // [Units: ms] the smoothed round trip
  double loss = 0.0;       // [Limit: 0..1] the link's packet loss, as its transport sees it
};

// Turns running totals into rates once a second (driven by the caller's clock).
class TrafficMeter {
 public:
  // [Units: s] now: the caller's clock
  void sample(const TrafficCounts& total, double now);
  const TrafficRates& rates() const { return rates_; }

 private:
  bool started_ = false;
  double since_ = 0.0;
  TrafficCounts at_;
  TrafficRates rates_;
};

}  // namespace zorn::net
