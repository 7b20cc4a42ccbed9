#pragma once

// A whole load run: the server (started here or already running), the client
// processes, the server's CPU and memory over the measured window, and the
// figures that come out of it.

#include <cstdio>
#include <string>

#include "tools/load/load_settings.h"

namespace zorn::load {

struct LoadReport {
  bool ok = false;
  std::string error;  // why the run could not be made (ok false)
  int clients = 0;
  int rooms = 0;
  int processes = 0;
  long inRooms = 0;
  long lost = 0;  // clients disconnected, refused or not in their room in time
  std::string firstFailure;
  long posesExpected = 0;
  long posesRead = 0;
  long callsExpected = 0;
  long callsRead = 0;
  double posesWrittenPerSecond = 0.0;  // all clients together
  double latencyP50Ms = 0.0;           // stream latency, write to read [Units: ms]
  double latencyP99Ms = 0.0;
  double latencyMaxMs = 0.0;
  double serverCpuPercent = -1.0;  // of one core over the window; -1: not measured
  double serverResidentMb = -1.0;  // at the window's end
  double serverPeakMb = -1.0;
  double serverKbPerClient = -1.0;  // resident memory the clients added, per client
  long serverDroppedClients = -1;   // from the started server's last status line
  double clientPassMeanMs = 0.0;    // one round over a process's clients
  double clientPassMaxMs = 0.0;

  double streamLoss() const { return lossOf(posesExpected, posesRead); }
  double callLoss() const { return lossOf(callsExpected, callsRead); }

 private:
  static double lossOf(long expected, long read) {
    return expected > 0 ? 1.0 - static_cast<double>(read) / static_cast<double>(expected) : 0.0;
  }
};

LoadReport runLoad(const LoadSettings& settings);
void printReport(std::FILE* out, const LoadReport& report);

}  // namespace zorn::load
