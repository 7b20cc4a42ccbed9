#pragma once

// Measures the round trip to each region's server: one short connection per
// region, all at once, a second of pings, then it hangs up. Driven from the
// main loop (service()); a region that does not answer in time is marked so.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/clock.h"
#include "platform/net/client.h"

namespace zorn::net {

struct RegionPing {
  enum class State { Measuring, Measured, NoAnswer };
  Region region;
  State state = State::Measuring;
  int pingMs = 0;  // [Units: ms] when measured
};

class RegionPinger {
 public:
  struct Settings {
    std::string appVersion = "1.0";
    std::string nickname;
    double sampleSeconds = 1.0;   // [Units: s] of pings after connecting
    double timeoutSeconds = 5.0;  // [Units: s] to connect and sample
  };

  RegionPinger(const engine::Clock& clock, TransportFactory factory, Settings settings);
  ~RegionPinger();
  RegionPinger(const RegionPinger&) = delete;
  RegionPinger& operator=(const RegionPinger&) = delete;

  // Starts measuring these regions afresh (a measurement under way is dropped).
  void start(const std::vector<Region>& regions);
  void service();
  // Hangs up every probe still measuring.
  void stop();
  bool done() const;
  const std::vector<RegionPing>& results() const { return results_; }

 private:
  struct Probe {
    std::unique_ptr<NetworkClient> client;
    double startedAt = 0.0;
    double connectedAt = -1.0;
  };
  void finish(std::size_t index, RegionPing::State state);

  const engine::Clock& clock_;
  TransportFactory factory_;
  Settings settings_;
  std::vector<RegionPing> results_;
  std::vector<Probe> probes_;
};

}  // namespace zorn::net
