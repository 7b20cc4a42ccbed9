// Attacks on a real `zorn server` process on 127.0.0.1, all at once and for a
// few seconds: half-open connection floods, lobby join floods, byte floods,
// a buffer filled and replayed to a joiner that never reads, a slow reader,
// oversized properties, idle clients, refused streams by the thousand and
// forged names. Meanwhile an honest room must keep working (connect, join,
// stream latency within budget) and the server must stay under a memory cap.

#include <enet/enet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/net/client.h"
#include "platform/net/enet_client_transport.h"
#include "platform/net/enet_host.h"
#include "tests/platform/net/net_harness.h"
#include "tests/platform/net_load/zorn_process.h"

namespace zorn::net {
namespace {

using testing::freePort;

using testing::RawClient;

constexpr double kAttackSeconds = 6.0;
constexpr double kLatencyBudgetSeconds = 0.050;  // p99 of the honest room's streams
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer holds freed memory back in its 256 MiB quarantine.
constexpr std::size_t kMemoryCapKb = (200 + 256) * 1024;
#else
constexpr std::size_t kMemoryCapKb = 200 * 1024;
#endif
constexpr int kHalfOpenPerRound = 40;
constexpr double kIdleTimeout = 2.0;
// The named attackers below; the rest of the attacking clients are a crowd.
constexpr int kNamedAttackers = 11;
// Members of each room of the crowd.
constexpr int kCrowdRoomSize = 16;

// Attacking clients in all: ZORN_RELAY_ATTACKERS (CI runs the default; by
// hand `ZORN_RELAY_ATTACKERS=1000 build/tests/test_net_load
// --gtest_filter=RelayAttack.*`).
int AttackerCount() {
  const char* text = std::getenv("ZORN_RELAY_ATTACKERS");
  const int count = text != nullptr ? std::atoi(text) : 128;
  return std::clamp(count, kNamedAttackers + 1, 4000);
}

// The server binary, run as an operator would, its log in a file.
class ServerProcess {
 public:
  // `clients`: the attackers it must admit besides the honest ones, all from 127.0.0.1.
  ServerProcess(std::uint16_t port, const std::string& logPath, int clients) : logPath_(logPath) {
    const std::string maxClients = std::to_string(std::max(128, clients + 64));
    std::vector<std::string> args = {ZORN_SERVER_BINARY,
                                     "server",
                                     "--bind",
                                     "127.0.0.1",
                                     "--port",
                                     std::to_string(port),
                                     "--max-clients",
                                     maxClients,
                                     "--max-peers-per-address",
                                     std::to_string(std::max(32, clients + 32)),
                                     "--idle-timeout",
                                     std::to_string(kIdleTimeout),
                                     "--stream-queue-bytes",
                                     "65536",
                                     "--max-queued-bytes",
                                     "262144"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ServerProcess() { stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool running() const { return pid_ > 0; }
  // Peak resident memory so far. [Units: KiB]
  std::size_t peakKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6));
    }
    return 0;
  }
  // Exit status after SIGTERM, or -1.
  int stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }
  std::string log() const {
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string logPath_;
  pid_t pid_ = 0;
  int status_ = -1;
};

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct HostDeleter {
  void operator()(ENetHost* host) const { enet_host_destroy(host); }
};

// Connection requests from 127.0.0.2 that are never finished.
class HalfOpenFlood {
 public:
  explicit HalfOpenFlood(std::uint16_t port) {
    enet_address_set_host_ip(&server_, "127.0.0.1");
    server_.port = port;
  }
  void round() {
    ENetAddress bind{};
    enet_address_set_host_ip(&bind, "127.0.0.2");
    hosts_.emplace_back(enet_host_create(&bind, kHalfOpenPerRound, enet::kChannelCount, 0, 0));
    if (!hosts_.back()) return;
    for (int i = 0; i < kHalfOpenPerRound; ++i) {
      enet_host_connect(hosts_.back().get(), &server_, enet::kChannelCount, enet::kTransportMagic);
    }
    enet_host_flush(hosts_.back().get());
  }

 private:
  enet::Library library_;
  ENetAddress server_{};
  std::vector<std::unique_ptr<ENetHost, HostDeleter>> hosts_;
};

// Two honest players in a room: one streams its clock, the other measures.
struct HonestPlayer : ClientListener {
  std::unique_ptr<NetworkClient> client;
  ListenerSubscription subscription;
  const engine::SystemClock* clock = nullptr;
  std::vector<double> latencies;
  bool connected = false;
  bool disconnected = false;
  std::string reason;

  void onConnectedToMaster() override { connected = true; }
  void onDisconnected(DisconnectCause, const std::string& r) override {
    disconnected = true;
    reason = r;
  }
};

std::unique_ptr<HonestPlayer> honestPlayer(const engine::SystemClock& clock, std::uint16_t port,
                                           const std::string& name) {
  auto p = std::make_unique<HonestPlayer>();
  p->clock = &clock;
  ClientSettings settings;
  settings.serverAddress = "127.0.0.1:" + std::to_string(port);
  settings.nickname = name;
  settings.serializationRate = 30;
  settings.sendRate = 30;
  p->client = std::make_unique<NetworkClient>(clock, enetTransportFactory({}), settings);
  p->subscription = p->client->addListener(*p);
  HonestPlayer* self = p.get();
  p->client->setInstantiateHandler([self](auto& view, const InstantiateInfo&) {
    if (view.isMine()) {
      view.setSerializer([self](NetworkStream& stream, const MessageInfo&) {
        stream.sendNext(Value(self->clock->now()));
      });
    } else {
      view.setSerializer([self](NetworkStream& stream, const MessageInfo&) {
        self->latencies.push_back(self->clock->now() - stream.receiveNext().valueOr(0.0));
      });
    }
  });
  p->client->connect();
  return p;
}

std::unique_ptr<RawClient> rawUdp(std::uint16_t port) {
  auto raw = std::make_unique<RawClient>();
  EnetClientSettings settings;
  settings.address = "127.0.0.1:" + std::to_string(port);
  raw->transport = std::move(EnetClientTransport::open(settings).transport);
  return raw;
}

RoomOptions room(std::string name, bool cleanupOnLeave = true) {
  RoomOptions options;
  options.name = std::move(name);
  options.cleanupOnLeave = cleanupOnLeave;
  return options;
}

// How many sends are due to keep up a rate since the start.
struct Pacer {
  double perSecond = 0.0;
  double start = 0.0;
  long sent = 0;
  long due(double now) {
    const auto target = static_cast<long>((now - start) * perSecond);
    const long n = target - sent;
    sent = target;
    return n;
  }
};

// Arguments of about `bytes` in all, each string within the wire's limit.
std::vector<Value> payload(std::size_t bytes) {
  std::vector<Value> values;
  for (; bytes > 0; bytes -= std::min<std::size_t>(bytes, 4000)) {
    values.emplace_back(std::string(std::min<std::size_t>(bytes, 4000), 'x'));
  }
  return values;
}

Hello hello(const std::string& nickname) {
  return Hello{protocolVersion, "1.0", nickname, nickname + "-id"};
}

TEST(RelayAttack, HonestRoomKeepsItsLatencyAndTheServerItsMemoryUnderEveryAttackAtOnce) {
  engine::LogCapture quiet;
  engine::SystemClock clock;
  const std::uint16_t port = freePort();
  ASSERT_NE(port, 0);
  const std::string logPath = ::testing::TempDir() + "relay_attack_server.log";
  const int attackers = AttackerCount();
  ServerProcess server(port, logPath, attackers);
  ASSERT_TRUE(server.running());

  std::vector<std::unique_ptr<HonestPlayer>> honest;
  honest.push_back(honestPlayer(clock, port, "streamer"));
  honest.push_back(honestPlayer(clock, port, "watcher"));
  std::vector<std::unique_ptr<RawClient>> raws;
  auto serviceAll = [&] {
    for (auto& p : honest) p->client->service();
    for (auto& r : raws) {
      r->poll();
      // One that does not read still sends (and so acknowledges nothing).
      if (!r->reading) static_cast<EnetClientTransport&>(*r->transport).flush();
    }
  };
  auto runFor = [&](
                    double seconds, const std::function<bool()>& done,
                    const std::function<void()>& each = [] {}) {
    const double deadline = clock.now() + seconds;
    while (clock.now() < deadline) {
      serviceAll();
      each();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  ASSERT_TRUE(runFor(5.0, [&] { return honest[0]->connected && honest[1]->connected; }))
      << server.log();
  RoomOptions honestRoom;
  honestRoom.name = "honest";
  honest[0]->client->createRoom(honestRoom);
  ASSERT_TRUE(runFor(2.0, [&] { return honest[0]->client->inRoom(); }));
  honest[1]->client->joinRoom("honest");
  ASSERT_TRUE(runFor(2.0, [&] { return honest[1]->client->inRoom(); }));
  honest[0]->client->instantiate("Player", {0, 0, 0}, {1, 0, 0, 0});
  ASSERT_TRUE(runFor(2.0, [&] { return !honest[1]->latencies.empty(); }));
  honest[1]->latencies.clear();

  // The attackers, each a raw client speaking the protocol as it likes.
  auto attacker = [&](const std::string& name) -> RawClient& {
    raws.push_back(rawUdp(port));
    raws.back()->send(hello(name));
    return *raws.back();
  };
  // The crowd: rooms of 16 whose members stream their own view ten times a second.
  std::vector<RawClient*> crowd;
  for (int i = 0; i < attackers - kNamedAttackers; ++i)
    crowd.push_back(&attacker("crowd-" + std::to_string(i)));
  auto inRoom = [&](std::size_t from, std::size_t step) {
    for (std::size_t i = from; i < crowd.size(); i += step)
      if (crowd[i]->last<JoinedRoom>() == nullptr) return false;
    return true;
  };
  // Each room's first member makes it, then the others join.
  auto roomOf = [](std::size_t i) { return "crowd-room-" + std::to_string(i / kCrowdRoomSize); };
  runFor(1.0, [] { return false; });
  for (std::size_t i = 0; i < crowd.size(); i += kCrowdRoomSize)
    crowd[i]->send(CreateRoom{room(roomOf(i))});
  runFor(5.0, [&] { return inRoom(0, kCrowdRoomSize); });
  for (std::size_t i = 0; i < crowd.size(); ++i)
    if (i % kCrowdRoomSize != 0) crowd[i]->send(JoinRoom{roomOf(i), ""});
  runFor(5.0, [&] { return inRoom(0, 1); });
  std::size_t crowdInRooms = 0;
  for (RawClient* member : crowd) crowdInRooms += member->last<JoinedRoom>() != nullptr;
  RawClient& lobbyFlood = attacker("lobby-flood");
  RawClient& byteFlood = attacker("byte-flood");
  byteFlood.send(CreateRoom{room("noisy")});
  RawClient& filler = attacker("filler");
  filler.send(CreateRoom{room("buffer", false)});
  RawClient& churner = attacker("churner");
  RawClient& streamer = attacker("fast-streamer");
  streamer.send(CreateRoom{room("slow")});
  RawClient& slowReader = attacker("slow-reader");
  RawClient& bigProps = attacker("big-props");
  bigProps.send(CreateRoom{room("props")});
  RawClient& refusals = attacker("refused-streams");
  refusals.send(JoinRoom{"honest", ""});
  RawClient& forged = attacker("eve\nRelay server stopping on SIGFAKE");
  std::vector<RawClient*> idle = {&attacker("idle-1"), &attacker("idle-2")};
  HalfOpenFlood halfOpen(port);

  runFor(0.3, [] { return false; });
  slowReader.send(JoinRoom{"slow", ""});
  runFor(0.3, [] { return false; });
  ASSERT_NE(slowReader.last<JoinedRoom>(), nullptr);
  // Connected, and from here on they read nothing.
  slowReader.reading = false;
  churner.reading = false;
  std::unique_ptr<HonestPlayer> latecomer;
  const double start = clock.now();
  // Rates: the floods far over their limits, the others just under the byte
  // rate so that the limit they test is the one that acts.
  Pacer perSecond{1.0, start}, lobbyJoins{2000.0, start}, bigCalls{200.0, start},
      buffered{8.0, start}, readerCalls{10.0, start}, streams{40.0, start},
      refusedStreams{800.0, start}, bigPropWrites{2.0, start},
      crowdStreams{10.0 * static_cast<double>(crowd.size()), start};
  std::size_t nextInCrowd = 0;
  auto attack = [&] {
    const double now = clock.now();
    for (long n = perSecond.due(now); n > 0; --n) {
      halfOpen.round();
      for (int i = 0; i < 20; ++i) {
        churner.send(JoinRoom{"buffer", ""});
        churner.send(LeaveRoom{});
      }
    }
    for (long n = lobbyJoins.due(now); n > 0; --n) lobbyFlood.send(JoinLobby{});
    for (long n = bigCalls.due(now); n > 0; --n) {
      byteFlood.send(CallMethod{1, "M", RpcTarget::Others, 0, payload(15000)});
    }
    for (long n = buffered.due(now); n > 0; --n) {
      filler.send(CallMethod{1, "M", RpcTarget::AllBuffered, 0, payload(15000)});
    }
    for (long n = readerCalls.due(now); n > 0; --n) {
      streamer.send(CallMethod{1, "M", RpcTarget::Others, 0, payload(8000)});
    }
    for (long n = streams.due(now); n > 0; --n) {
      streamer.send(StreamUpdate{1, {Value(std::string(1000, 's'))}}, Channel::Unreliable);
    }
    for (long n = bigPropWrites.due(now); n > 0; --n) {
      Hashtable props;
      for (int i = 0; i < 10; ++i) props.set("p" + std::to_string(i), Value(payload(1500)));
      bigProps.send(SetProperties{0, props});
    }
    for (long n = crowdStreams.due(now); n > 0 && !crowd.empty(); --n) {
      RawClient& member = *crowd[nextInCrowd++ % crowd.size()];
      if (const JoinedRoom* joined = member.last<JoinedRoom>())
        member.send(
            StreamUpdate{joined->localActor * viewsPerActor + 1, {Value(std::string(200, 'c'))}},
            Channel::Unreliable);
    }
    for (long n = refusedStreams.due(now); n > 0; --n) {
      refusals.send(StreamUpdate{999999, {Value(1)}}, Channel::Unreliable);
    }
    if (!latecomer && now - start > kAttackSeconds / 2) {
      latecomer = honestPlayer(clock, port, "latecomer");
    }
    if (latecomer) {
      latecomer->client->service();
      if (latecomer->connected && latecomer->client->state() == ClientState::ConnectedToMaster) {
        latecomer->client->joinRoom("honest");
      }
    }
  };
  runFor(
      kAttackSeconds, [] { return false; }, attack);
  runFor(1.0, [] { return false; });
  runFor(0.5, [] { return false; });

  const std::size_t peakKb = server.peakKb();
  const std::string log = server.log();
  EXPECT_EQ(server.stop(), 0) << log;

  // The honest room.
  for (auto& p : honest) EXPECT_FALSE(p->disconnected) << p->reason;
  ASSERT_TRUE(latecomer);
  EXPECT_TRUE(latecomer->client->inRoom());
  std::vector<double> latencies = honest[1]->latencies;
  ASSERT_GT(latencies.size(), static_cast<std::size_t>(kAttackSeconds * 20));
  std::sort(latencies.begin(), latencies.end());
  const double p99 = latencies[latencies.size() * 99 / 100];
  EXPECT_LT(p99, kLatencyBudgetSeconds) << latencies.size() << " samples";
  std::printf(
      "%d attacking clients (%zu of the crowd in rooms): honest stream p99 %.1f ms over %zu "
      "samples; server peak %zu KiB\n",
      attackers, crowdInRooms, p99 * 1000.0, latencies.size(), peakKb);
  EXPECT_EQ(crowdInRooms, crowd.size());
  EXPECT_LT(peakKb, kMemoryCapKb);

  // Each attacker met its limit.
  auto closedWith = [](const RawClient& r, const std::string& reason) {
    return r.closed && r.closedReason.find(reason) != std::string::npos;
  };
  EXPECT_TRUE(closedWith(lobbyFlood, "lobby join rate exceeded")) << lobbyFlood.closedReason;
  EXPECT_TRUE(closedWith(byteFlood, "byte rate exceeded")) << byteFlood.closedReason;
  // The two that read nothing acknowledge nothing either, so the server's word
  // is the record of their disconnect.
  EXPECT_NE(log.find("(\"slow-reader\"): too slow"), std::string::npos);
  // The churner's replays of the buffer wait for it to read (the memory cap
  // above holds); whether its queue of room messages alone ends it depends on
  // how busy the server is.
  EXPECT_TRUE(closedWith(forged, "control character in hello")) << forged.closedReason;
  for (RawClient* r : idle) EXPECT_TRUE(closedWith(*r, "idle for")) << r->closedReason;
  ASSERT_NE(bigProps.last<OperationFailed>(), nullptr);
  EXPECT_EQ(bigProps.last<OperationFailed>()->code, ErrorCode::LimitReached);
  EXPECT_NE(log.find("UDP handshakes not finished"), std::string::npos);
  EXPECT_NE(log.find("Buffer of room \"buffer\" is full"), std::string::npos);
  // Thousands of refused streams, a handful of lines.
  EXPECT_LE(occurrences(log, "Refused stream for view 999999"), 10u);
  // A nickname cannot forge a log line.
  EXPECT_EQ(log.find("\nRelay server stopping on SIGFAKE"), std::string::npos);
}

}  // namespace
}  // namespace zorn::net
