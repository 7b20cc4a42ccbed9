// The load program against a real `zorn server` on 127.0.0.1, at the size CI
// can afford: 64 clients in four rooms of 16 for a few seconds.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "tools/load/load_run.h"
#include "tools/load/load_slice.h"
#include "tools/load/server_process.h"

namespace zorn::load {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's shadow memory and 256 MiB quarantine swamp a
// per-client figure; there it only has to stay sane.
constexpr double kServerKbPerClientCap = 4096.0;
#else
constexpr double kServerKbPerClientCap = 150.0;
#endif

LoadSettings smallRun(int processes) {
  LoadSettings settings;
  settings.clients = 64;
  settings.roomSize = 16;
  settings.seconds = 3.0;
  settings.processes = processes;
  settings.zornBinary = ZORN_SERVER_BINARY;
  settings.serverLog =
      ::testing::TempDir() + "load_run_server_" + std::to_string(processes) + ".log";
  return settings;
}

class LoadRunSizes : public ::testing::TestWithParam<int> {};

// In one process and in two: every client meets its room, every pose written
// in the window reaches the other fifteen, the server's cost is measured.
TEST_P(LoadRunSizes, SixtyFourClientsInRoomsOfSixteenStreamAtTheGamesRate) {
  engine::LogCapture quiet;  // 64 clients' connect and join lines
  const LoadSettings settings = smallRun(GetParam());
  const LoadReport report = runLoad(settings);
  ASSERT_TRUE(report.ok) << report.error;
  EXPECT_EQ(report.rooms, 4);
  EXPECT_EQ(report.processes, GetParam());
  EXPECT_EQ(report.inRooms, 64) << report.firstFailure;
  EXPECT_EQ(report.lost, 0) << report.firstFailure;
  EXPECT_EQ(report.serverDroppedClients, 0);
  // 64 writers at 10 a second, each read by 15.
  EXPECT_NEAR(report.posesWrittenPerSecond, 640.0, 640.0 * 0.1);
  EXPECT_NEAR(static_cast<double>(report.posesExpected), 640.0 * 15 * settings.seconds,
              640.0 * 15 * settings.seconds * 0.1);
  EXPECT_LE(report.streamLoss(), 0.01);
  // Calls are reliable; they are counted as they are sent and read, so the
  // window's edges may shift a few of them.
  EXPECT_GT(report.callsExpected, 0);
  EXPECT_LE(std::abs(report.callLoss()), 0.01);
  // The relay's tick bounds the latency from below; a busy machine from above.
  EXPECT_GT(report.latencyP50Ms, 0.0);
  EXPECT_LE(report.latencyP50Ms, report.latencyP99Ms);
  EXPECT_LT(report.latencyP99Ms, 100.0);
  EXPECT_GT(report.serverCpuPercent, 0.0);
  EXPECT_GT(report.serverResidentMb, 1.0);
  // The rooms of one map share its collision world (some 4 MiB); one world
  // a room was 300 KiB a client.
  EXPECT_LT(report.serverKbPerClient, kServerKbPerClientCap);
}

INSTANTIATE_TEST_SUITE_P(ClientProcesses, LoadRunSizes, ::testing::Values(1, 2));

// A server that does not start, or a map without spawn points, fails the run
// with a reason that names it, before any client connects; so does a server
// that no client reaches.
TEST(LoadRun, WhatCannotStartFailsTheRunWithItsReason) {
  struct BadStart {
    const char* what;
    std::string LoadSettings::*field;
    const char* value;
  };
  const BadStart cases[] = {
      {"server binary", &LoadSettings::zornBinary, "/nonexistent/zorn"},
      {"map", &LoadSettings::map, "no-such-map"},
  };
  for (const BadStart& c : cases) {
    SCOPED_TRACE(c.what);
    LoadSettings settings = smallRun(1);
    settings.*c.field = c.value;
    const LoadReport report = runLoad(settings);
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.error.find(c.value), std::string::npos) << report.error;
  }
  LoadSettings nobody = smallRun(1);
  nobody.clients = 16;
  nobody.seconds = 1.0;
  nobody.server = "127.0.0.1:" + std::to_string(freeUdpPort());
  const LoadReport report = runLoad(nobody);
  EXPECT_FALSE(report.ok);
  EXPECT_NE(report.error.find("no client got into its room"), std::string::npos) << report.error;
}

TEST(LoadSliceResult, GoesThroughThePipeWholeAndATruncatedOneIsRefused) {
  SliceResult result;
  result.clients = 16;
  result.inRooms = 15;
  result.lost = 1;
  result.posesExpected = 7200;
  result.posesRead = 7190;
  result.callsRead = 3;
  result.meanPassMs = 1.25;
  result.firstFailure = "client 3: could not join room load-0: full";
  result.latencies = {4.5f, 12.0f, 19.75f};
  std::vector<std::uint8_t> bytes = encodeSlice(result);
  SliceResult back;
  ASSERT_TRUE(decodeSlice(bytes, back));
  EXPECT_EQ(back.inRooms, 15);
  EXPECT_EQ(back.posesRead, 7190);
  EXPECT_EQ(back.meanPassMs, 1.25);
  EXPECT_EQ(back.firstFailure, result.firstFailure);
  EXPECT_EQ(back.latencies, result.latencies);
  bytes.pop_back();
  EXPECT_FALSE(decodeSlice(bytes, back));
}

}  // namespace
}  // namespace zorn::load
