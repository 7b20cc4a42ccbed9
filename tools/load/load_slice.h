#pragma once

// The clients one process of a load run drives: whole rooms of them, from
// connecting to the end of the measured window and a short drain after it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "tools/load/load_player.h"
#include "tools/load/load_settings.h"

namespace zorn::load {

struct SliceResult {
  long clients = 0;
  long inRooms = 0;  // in their room when the window opened
  long lost = 0;     // disconnected or refused at any time
  long posesWritten = 0;
  long posesExpected = 0;  // every pose written in the window, once per other member of its room
  long posesRead = 0;
  long callsSent = 0;
  long callsExpected = 0;
  long callsRead = 0;
  double longestPassMs = 0.0;  // the slowest round over all this process's clients
  double meanPassMs = 0.0;
  std::string firstFailure;      // why the first client that failed did
  std::vector<float> latencies;  // [Units: ms]
};

struct SlicePlan {
  int firstClient = 0;
  int clientCount = 0;
  std::string serverAddress;
  std::vector<engine::Vector3> spawns;  // of the rooms' map
  double setupEndMs = 0.0;              // monotonic: the window opens here
  double connectsPerSecond = 100.0;     // this process's share
};

SliceResult runSlice(const LoadSettings& settings, const SlicePlan& plan);

// A slice's result through a pipe to the run that forked it.
std::vector<std::uint8_t> encodeSlice(const SliceResult& result);
bool decodeSlice(const std::vector<std::uint8_t>& bytes, SliceResult& result);

}  // namespace zorn::load
