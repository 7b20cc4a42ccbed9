// Two `zorn match` processes on one real `zorn server` over UDP: the first
// makes the room through its lobby, the second finds it in its lobby's room
// list and joins, and `zorn lobby` sees the room and who is online.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/platform/net_load/zorn_process.h"

namespace zorn::net {
namespace {

using testing::ZornProcess;

// [Units: s] the round's clock: the master closes its room for the last 30 s,
// so the second process needs a few seconds before that.
constexpr int kMatchSeconds = 35;
constexpr auto kOutputWait = std::chrono::seconds(20);

bool WaitForOutput(const ZornProcess& process, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + kOutputWait;
  while (std::chrono::steady_clock::now() < until) {
    if (process.output().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::vector<std::string> MatchArgs(const std::string& server) {
  return {
      "match",   "--server", server,   "--players", "1", "--time", std::to_string(kMatchSeconds),
      "--kills", "1",        "--seed", "3"};
}

TEST(TwoProcesses, TheSecondJoinsTheRoomTheFirstMadeAndTheLobbySeesBoth) {
  const std::uint16_t port = testing::freePort();
  ASSERT_NE(port, 0);
  const std::string server = "127.0.0.1:" + std::to_string(port);
  const std::string dir = ::testing::TempDir();
  ZornProcess relay(
      ZORN_SERVER_BINARY,
      {"server", "--bind", "127.0.0.1", "--port", std::to_string(port), "--status-query", "false"},
      dir + "two_processes_server.log");
  ASSERT_TRUE(relay.running());
  ASSERT_TRUE(WaitForOutput(relay, "listening on UDP")) << relay.output();

  ZornProcess first(ZORN_SERVER_BINARY, MatchArgs(server), dir + "two_processes_first.log");
  ASSERT_TRUE(WaitForOutput(first, "joined room zorn-match as actor 1 and created it"))
      << first.output();
  std::vector<std::string> joinArgs = MatchArgs(server);
  joinArgs.insert(joinArgs.end(), {"--join", "zorn-match"});
  ZornProcess second(ZORN_SERVER_BINARY, joinArgs, dir + "two_processes_second.log");
  ASSERT_TRUE(WaitForOutput(second, "joined room zorn-match as actor 2, master Player 1"))
      << second.output();

  ZornProcess lobby(ZORN_SERVER_BINARY, {"lobby", "--server", server},
                    dir + "two_processes_lobby.log");
  EXPECT_EQ(lobby.wait(), 0) << lobby.output();
  const std::string seen = lobby.output();
  EXPECT_NE(seen.find("rooms: 1"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\"zorn-match\"  map \"Arena\"  mode \"TDM\"  players 2/32"),
            std::string::npos)
      << seen;
  EXPECT_NE(seen.find("online: 3 players, 2 in rooms, 1 in the lobby; 1 rooms"), std::string::npos)
      << seen;
  EXPECT_NE(seen.find("ping "), std::string::npos) << seen;

  EXPECT_EQ(first.wait(), 0) << first.output();
  EXPECT_EQ(second.wait(), 0) << second.output();
  EXPECT_NE(second.output().find("round 1 over"), std::string::npos) << second.output();

  // A room that is not there ends the run with the lobby's message.
  std::vector<std::string> missingArgs = MatchArgs(server);
  missingArgs.insert(missingArgs.end(), {"--join"});
  ZornProcess missing(ZORN_SERVER_BINARY, missingArgs, dir + "two_processes_missing.log");
  EXPECT_EQ(missing.wait(), 1) << missing.output();
  EXPECT_NE(missing.output().find("could not get into the room: No open room to join"),
            std::string::npos)
      << missing.output();
}

}  // namespace
}  // namespace zorn::net
