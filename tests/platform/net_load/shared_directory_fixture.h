/*
 * Gives a test a Redis of its own, relays that share it and players to connect to them. SetUp
 * starts Redis first, because startRelay writes redisPort_ into each relay's command line, and
 * TearDown lets go of the relays before Redis. Redis and the relays run on their own and are
 * watched through their logs, plus a PING for Redis. The players live in the test's thread and are
 * serviced by the step that the test hands to pollUntil, so a wait has to step the players it
 * depends on.
 */
#pragma once

// Relays of their own processes sharing one Redis: the fixture starts a
// redis-server of its own on a free 127.0.0.1 port in a temporary folder
// (skipping when the program is not installed) and `zorn server` processes
// pointed at it; the players are relay clients of this process over UDP.

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/clock.h"
#include "platform/net/client.h"
#include "platform/net/enet_client_transport.h"
#include "platform/net/redis_connection.h"
#include "tests/platform/net_load/zorn_process.h"

namespace zorn::net::testing {

// [Units: s] how long a relay that stopped refreshing stays listed.
constexpr int kDirectoryTtl = 2;
// An upper bound, not a usual length: a wait ends as soon as its condition holds. At five times
// kDirectoryTtl it leaves room for a listing to run out within one wait.
constexpr auto kDirectoryDeadline = std::chrono::seconds(10);

// Polls until done() holds or the deadline passes; each pass waits 2 ms.
inline bool pollUntil(const std::function<void()>& step, const std::function<bool()>& done,
                      std::chrono::steady_clock::duration deadline = kDirectoryDeadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  // The time is checked only between passes, so a slow step() or a wait nested in done() can run
  // past the deadline.
  while (std::chrono::steady_clock::now() < until) {
    step();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A free TCP port on 127.0.0.1: bound, read back and released.
inline std::uint16_t freeTcpPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  // The zeroed sin_port asks the kernel to pick a free port, and getsockname reads the pick back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  // Still 0 when bind or getsockname failed, which SetUp turns into a failed test.
  return port;
}

// The redis-server program on PATH; empty when it is not installed.
inline std::string redisServerProgram() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/usr/sbin";
  std::size_t start = 0;
  // Inclusive, so that an empty last entry gets its pass: "/a:" has size 3, and the second pass
  // starts at 3.
  while (start <= dirs.size()) {
    // Without another colon find returns npos, which min cuts down to the end of the text.
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate =
        std::filesystem::path(dirs.substr(start, end - start)) / "redis-server";
    // With an error code, a folder that cannot be read is passed over instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    start = end + 1;
  }
  return {};
}

class SharedDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    redisProgram_ = redisServerProgram();
    if (redisProgram_.empty())
      GTEST_SKIP() << "redis-server is not installed (Debian package redis-server): the shared "
                      "directory needs a Redis to share";
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("zorn-directory-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    redisPort_ = freeTcpPort();
    ASSERT_NE(redisPort_, 0);
    startRedis();
  }

  // Also runs after SetUp skipped or failed, when folder_ can be empty and redis_ null. The folder
  // goes last, since the logs are in it.
  void TearDown() override {
    relays_.clear();
    redis_.reset();
    std::error_code error;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
  }

  // Called again by a test to bring Redis back on the same port, where the relays look for it. The
  // new process starts before the old ZornProcess is destroyed, so the old Redis must be gone by
  // then.
  void startRedis() {
    redis_ = std::make_unique<ZornProcess>(
        redisProgram_,
        std::vector<std::string>{"--port", std::to_string(redisPort_), "--bind", "127.0.0.1",
                                 "--save", "", "--appendonly", "no", "--dir", folder_.string()},
        (folder_ / "redis.log").string());
    ASSERT_TRUE(redis_->running());
    RedisConnection ping(RedisEndpoint{"127.0.0.1", redisPort_},
                         {std::chrono::milliseconds(100), std::chrono::milliseconds(100),
                          std::chrono::milliseconds(20)});
    // A running process may not accept connections yet; an answered PING shows that it does.
    ASSERT_TRUE(pollUntil([] {}, [&] { return ping.command({"PING"}).has_value(); }))
        << redis_->output();
  }

  // A `zorn server` sharing the directory; its UDP port.
  std::uint16_t startRelay(const std::string& name) {
    const std::uint16_t port = freePort();
    EXPECT_NE(port, 0);
    // Relays are kept in the order they were started, which is the index that relay() takes.
    auto& relay = relays_.emplace_back(std::make_unique<ZornProcess>(
        ZORN_SERVER_BINARY,
        std::vector<std::string>{"server", "--bind", "127.0.0.1", "--port", std::to_string(port),
                                 "--status-query", "false", "--directory",
                                 "redis://127.0.0.1:" + std::to_string(redisPort_),
                                 "--directory-ttl", std::to_string(kDirectoryTtl)},
        (folder_ / (name + ".log")).string()));
    // EXPECT and not ASSERT, because gtest's fatal checks need a function that returns void.
    EXPECT_TRUE(pollUntil(
        [] {}, [&] { return relay->output().find("listening on UDP") != std::string::npos; }))
        << relay->output();
    return port;
  }

  ZornProcess& relay(std::size_t index) { return *relays_.at(index); }
  ZornProcess& redis() { return *redis_; }

  std::string redisProgram_;
  std::filesystem::path folder_;
  std::uint16_t redisPort_ = 0;
  std::unique_ptr<ZornProcess> redis_;
  std::vector<std::unique_ptr<ZornProcess>> relays_;
};

// A player of this process on one of the relays.
struct DirectoryPlayer : ClientListener {
  DirectoryPlayer(const engine::Clock& clock, std::uint16_t port, const std::string& nickname,
                  const std::string& deviceKey = {}) {
    ClientSettings settings;
    settings.serverAddress = "127.0.0.1:" + std::to_string(port);
    settings.nickname = nickname;
    settings.deviceKey = deviceKey;
    client = std::make_unique<NetworkClient>(clock, enetTransportFactory({}), settings);
    // Registered before connect(), so no callback is missed. The listener is this object itself,
    // so a player must stay at its address.
    subscription = client->addListener(*this);
    client->connect();
  }
  void onJoinRoomFailed(ErrorCode code, const std::string& message) override {
    failed = code;
    failure = message;
  }
  void onJoinRandomFailed(ErrorCode code, const std::string& message) override {
    failed = code;
    failure = message;
  }
  void onSocialMessage(const Message& message) override { heard.push_back(message); }
  template <typename T>
  const T* heardOne() const {
    // The pointer leads into heard: clearing the list or receiving another message can invalidate
    // it.
    for (const Message& message : heard)
      if (const T* one = std::get_if<T>(&message)) return one;
    return nullptr;
  }
  bool lists(const std::string& room) const {
    for (const RoomInfo& info : client->roomList())
      if (info.name == room) return true;
    return false;
  }

  std::unique_ptr<NetworkClient> client;
  // Declared after client and so destroyed before it, while the client still exists.
  ListenerSubscription subscription;
  // Set by either kind of failed join and never reset here; waits check it to stop early on a
  // refusal.
  std::optional<ErrorCode> failed;
  std::string failure;
  std::vector<Message> heard;  // chat and friends messages
};

}  // namespace zorn::net::testing
