#pragma once

// The live status query: a small HTTP endpoint on 127.0.0.1 only, answering
// GET /status with the status line and GET /metrics with Prometheus text. It
// serves from its own thread and reads only the sample the relay's loop last
// published, so the relay itself stays single-threaded.

#include <cstdint>
#include <memory>
#include <string>

#include "app/status_report.h"

namespace zorn::app {

class StatusEndpoint {
 public:
  struct Opened {
    std::unique_ptr<StatusEndpoint> endpoint;
    std::string error;
  };
  // Listens on 127.0.0.1:port over TCP; port 0 lets the system pick one.
  static Opened open(std::uint16_t port);

  ~StatusEndpoint();
  StatusEndpoint(const StatusEndpoint&) = delete;
  StatusEndpoint& operator=(const StatusEndpoint&) = delete;

  std::uint16_t port() const;
  // The relay's loop hands over its latest sample; answers compare it with
  // the one before for the rates.
  void publish(const StatusSample& sample);

 private:
  struct Impl;
  explicit StatusEndpoint(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

struct StatusFetch {
  std::string text;
  std::string error;  // empty on success
};
// GET path from the endpoint at "127.x.x.x:PORT" (a numeric loopback address:
// nothing is resolved and nothing leaves the machine), waiting at most 2 s.
StatusFetch fetchStatus(const std::string& address, const std::string& path);

}  // namespace zorn::app
