#pragma once

// What an operator sees of a running relay: the periodic status line and the
// answers of the live status query (the same line, or Prometheus text), all
// made from samples of the relay's counters.

#include <cstddef>
#include <string>

#include "platform/net/room_server.h"

namespace zorn::app {

struct StatusSample {
  double uptime = 0.0;  // [Units: s] since the server started
  std::size_t clients = 0;
  std::size_t rooms = 0;
  net::ServerCounters counters;

  static StatusSample of(const net::RoomServer& relay, double uptime);
};

// "Status: 3 clients, 1 rooms; in 120.0 msg/s 5.1 kB/s; out 360.0 msg/s
// 15.2 kB/s; refused 2 (set master 2); dropped 0; up 61 s", traffic per
// second between the two samples, refusals and drops since the start.
std::string statusLine(const StatusSample& now, const StatusSample& before);

// The sample in the Prometheus text format (gauges and totals; a scraper
// takes the rates).
std::string metricsText(const StatusSample& sample);

}  // namespace zorn::app
