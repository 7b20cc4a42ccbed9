#pragma once

#include "platform/engine/clock.h"
#include "platform/net/transport.h"

#include <cstdint>
#include <memory>

namespace zorn::net {

// Simulated conditions of every link of a loopback network. Latency and
// jitter are one-way, in seconds; loss is a probability in [0, 1]. A lost
// reliable packet is resent after a round trip (late, still in order); a
// lost unreliable packet is gone.
struct LinkConditions {
  double latency = 0.0;
  double jitter = 0.0;
  double loss = 0.0;
};

struct LoopbackStats {
  std::uint64_t packetsToServer = 0;
  std::uint64_t bytesToServer = 0;
  std::uint64_t packetsToClients = 0;
  std::uint64_t bytesToClients = 0;
  std::uint64_t packetsLost = 0;    // unreliable packets dropped by loss
  std::uint64_t packetsResent = 0;  // reliable packets delayed by loss
  std::uint64_t packetsStale = 0;   // unreliable packets overtaken and dropped
};

// An in-process network: one server end and any number of client ends, all
// driven by the given clock and one seeded random source, single-threaded.
// Transports made here may outlive the network object.
class LoopbackNetwork {
 public:
  explicit LoopbackNetwork(const engine::Clock& clock, LinkConditions conditions = {},
                           std::uint64_t seed = 1);
  ~LoopbackNetwork();
  LoopbackNetwork(const LoopbackNetwork&) = delete;
  LoopbackNetwork& operator=(const LoopbackNetwork&) = delete;

  // The server end. Only one may be listening at a time; a second call while
  // one is alive returns null.
  std::unique_ptr<ServerTransport> listen();
  // A new client end; its Connected (or, with no server, Disconnected) event
  // arrives after the link latency.
  std::unique_ptr<ClientTransport> connect();

  void setConditions(LinkConditions conditions);
  LoopbackStats stats() const;

  struct Hub;

 private:
  std::shared_ptr<Hub> hub_;
};

}  // namespace zorn::net
