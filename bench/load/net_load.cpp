// What one `zorn server` process carries: N clients in rooms of eight on
// 127.0.0.1, each streaming a player's pose at the default rates, driven from
// several worker processes for a bounded time. Prints the stream latency
// (owner's write to a reader's read, p50 and p99), the share of updates lost,
// and the server's CPU and memory over the measured seconds. With --relays,
// several servers sharing one Redis directory, the rooms dealt out in turn.
//
//   build/bench/load/zorn_net_load --zorn build/app/zorn-bin --clients 1000
//   build/bench/load/zorn_net_load --clients 3000 --relays 3 --directory redis://127.0.0.1:6379

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "bench/player_stream.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/net/client.h"
#include "platform/net/enet_client_transport.h"
#include "platform/net/stream_layout.h"

extern char** environ;

namespace zorn::net {
namespace {

struct Options {
  std::string zorn = "build/app/zorn-bin";
  int clients = 1000;
  int roomSize = 8;
  int workers = 4;
  double seconds = 10.0;       // [Units: s] measured
  double setupSeconds = 60.0;  // [Units: s] to connect and fill the rooms
  std::uint16_t port = 7391;   // the first relay's; the others take the next ones
  int relays = 1;
  std::string directory;  // the servers' --directory; empty: none
};

// [Units: 0.1 ms] latency buckets; the last holds everything slower.
constexpr std::size_t kBuckets = 20000;

// A worker's findings, sent to the parent through a pipe as raw bytes.
struct WorkerResult {
  std::uint64_t writes = 0;    // stream updates written by its clients
  std::uint64_t expected = 0;  // writes times the readers of each
  std::uint64_t reads = 0;
  int ready = 0;  // clients in a full room when the measure began
  std::array<std::uint32_t, kBuckets> latency{};
};

std::int64_t monotonicTenthsOfMs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

struct LoadClient {
  std::unique_ptr<NetworkClient> client;
  int frame = 0;
};

// Runs `count` clients, rooms of roomSize among them, for setup and measure.
// `started`: a byte is written there when the measure begins.
WorkerResult runWorker(const Options& options, int first, int count, int started) {
  engine::Log::setLevel(engine::LogLevel::Warning);
  engine::SystemClock clock;
  WorkerResult result;
  bool writing = false;  // writes count
  // [Units: 0.1 ms] the send times of the counted writes, for the readers.
  std::pair<std::int64_t, std::int64_t> window{std::numeric_limits<std::int32_t>::max(), 0};
  const auto layout = bench::playerStreamLayout();
  std::vector<std::unique_ptr<LoadClient>> clients;
  for (int i = 0; i < count; ++i) {
    auto& c = *clients.emplace_back(std::make_unique<LoadClient>());
    ClientSettings settings;
    const int room = (first + i) / options.roomSize;
    settings.serverAddress = fmt::format("127.0.0.1:{}", options.port + room % options.relays);
    settings.nickname = fmt::format("load{}", first + i);
    c.client = std::make_unique<NetworkClient>(clock, enetTransportFactory(), settings);
    c.client->setInstantiateHandler([&](NetworkView& view, const InstantiateInfo&) {
      view.setStreamLayout(layout);
      if (view.isMine()) {
        view.setSerializer([&c, &result, &writing](NetworkStream& stream, const MessageInfo&) {
          // The send time on the monotonic clock, which every process here shares.
          bench::writePlayerStream(stream, c.frame++, false,
                                   static_cast<std::int32_t>(monotonicTenthsOfMs()));
          if (!writing) return;
          ++result.writes;
          result.expected += static_cast<std::uint64_t>(c.client->playerCount() - 1);
        });
      } else {
        view.setSerializer([&result, &window](NetworkStream& stream, const MessageInfo&) {
          if (stream.count() < 10) return;
          const std::int32_t* sent = stream.values()[9].as<std::int32_t>();
          // Only updates written while the writes count.
          if (sent == nullptr || *sent < window.first || *sent > window.second) return;
          ++result.reads;
          const auto age = std::clamp<std::int64_t>(monotonicTenthsOfMs() - *sent, 0, kBuckets - 1);
          ++result.latency[static_cast<std::size_t>(age)];
        });
      }
    });
  }
  const auto serviceAll = [&] {
    for (auto& c : clients) c->client->service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  // Connects in waves, so the server's handshake queue is never flooded.
  const double setupUntil = clock.now() + options.setupSeconds;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    clients[i]->client->connect();
    if (i % 50 == 49) serviceAll();
  }
  const auto roomOf = [&](std::size_t i) {
    return (first + static_cast<int>(i)) / options.roomSize;
  };
  std::vector<bool> asked(clients.size(), false);
  bool full = false;
  while (!full && clock.now() < setupUntil) {
    serviceAll();
    full = true;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      NetworkClient& c = *clients[i]->client;
      const bool creator = (first + static_cast<int>(i)) % options.roomSize == 0;
      const std::size_t creatorIndex =
          i - static_cast<std::size_t>((first + static_cast<int>(i)) % options.roomSize);
      if (!asked[i] && c.isConnectedAndReady()) {
        if (creator) {
          RoomOptions room;
          room.name = fmt::format("load-{}", roomOf(i));
          room.maxPlayers = static_cast<std::uint8_t>(options.roomSize);
          asked[i] = c.createRoom(room);
        } else if (clients[creatorIndex]->client->inRoom()) {
          asked[i] = c.joinRoom(fmt::format("load-{}", roomOf(i)));
        }
      }
      if (c.inRoom() && !clients[i]->frame && c.playerCount() == options.roomSize) {
        c.instantiate("Player", {0, 0, 0}, {1, 0, 0, 0});
        clients[i]->frame = 1;
      }
      full = full && c.inRoom() && c.playerCount() == options.roomSize;
    }
  }
  for (auto& c : clients)
    result.ready += c->client->inRoom() && c->client->playerCount() == options.roomSize;
  // A second for the copies to appear and the streams to settle, then the measure.
  const double settleUntil = clock.now() + 1.0;
  while (clock.now() < settleUntil) serviceAll();
  writing = true;
  window = {monotonicTenthsOfMs(), std::numeric_limits<std::int32_t>::max()};
  const char mark = 1;
  if (write(started, &mark, 1) != 1) return result;
  const double measureUntil = clock.now() + options.seconds;
  while (clock.now() < measureUntil) serviceAll();
  writing = false;
  window.second = monotonicTenthsOfMs();
  // Updates in flight at the end are not lost: a moment to take them in.
  const double drainUntil = clock.now() + 0.3;
  while (clock.now() < drainUntil) serviceAll();
  for (auto& c : clients) c->client->disconnect();
  for (int i = 0; i < 20; ++i) serviceAll();
  return result;
}

double percentile(const std::array<std::uint64_t, kBuckets>& buckets, std::uint64_t total,
                  double share) {
  const auto want = static_cast<std::uint64_t>(static_cast<double>(total) * share);
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < kBuckets; ++i) {
    seen += buckets[i];
    if (seen > want) return static_cast<double>(i) / 10.0;
  }
  return static_cast<double>(kBuckets) / 10.0;
}

// [Units: clock ticks] user and system time of a process so far.
long cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long user = 0;
  long system = 0;
  fields >> user >> system;
  return user + system;
}

// [Units: KiB] resident memory now.
long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

pid_t startServer(const Options& options, int relay) {
  // A server admits at most 4,000 clients.
  const std::string peers = std::to_string(std::min(options.clients / options.relays + 64, 4000));
  std::vector<std::string> args = {options.zorn,
                                   "server",
                                   "--bind",
                                   "127.0.0.1",
                                   "--port",
                                   std::to_string(options.port + relay),
                                   "--max-clients",
                                   peers,
                                   "--max-peers-per-address",
                                   peers,
                                   "--max-pending-hellos",
                                   peers};
  if (!options.directory.empty()) {
    args.insert(args.end(), {"--directory", options.directory, "--status-query", "false"});
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int run(const Options& options) {
  if (options.clients > 4000 * options.relays) {
    std::fprintf(stderr, "zorn_net_load: at most 4000 --clients a relay\n");
    return 2;
  }
  if (options.relays > 1 && options.directory.empty()) {
    std::fprintf(stderr, "zorn_net_load: several --relays share a --directory\n");
    return 2;
  }
  if (options.clients % options.roomSize != 0 ||
      options.clients / options.roomSize < options.workers) {
    std::fprintf(
        stderr,
        "zorn_net_load: --clients must be a multiple of --room-size, a room per worker at least\n");
    return 2;
  }
  std::vector<pid_t> servers;
  const auto stopServers = [&] {
    for (pid_t server : servers) kill(server, SIGTERM);
    for (pid_t server : servers) waitpid(server, nullptr, 0);
  };
  for (int relay = 0; relay < options.relays; ++relay) {
    const pid_t server = startServer(options, relay);
    if (server <= 0) {
      std::fprintf(stderr, "zorn_net_load: cannot start %s\n", options.zorn.c_str());
      stopServers();
      return 1;
    }
    servers.push_back(server);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (pid_t& server : servers) {
    if (waitpid(server, nullptr, WNOHANG) != server) continue;
    server = 0;
    std::fprintf(stderr, "zorn_net_load: a server did not start (try it by hand: %s server)\n",
                 options.zorn.c_str());
  }
  if (std::count(servers.begin(), servers.end(), 0) > 0) {
    std::erase(servers, 0);
    stopServers();
    return 1;
  }
  // Whole rooms per worker.
  const int rooms = options.clients / options.roomSize;
  struct Worker {
    pid_t pid = 0;
    int fd = -1;
  };
  std::vector<Worker> workers;
  for (int w = 0, room = 0; w < options.workers; ++w) {
    const int take = rooms / options.workers + (w < rooms % options.workers ? 1 : 0);
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const auto result = std::make_unique<WorkerResult>(
          runWorker(options, room * options.roomSize, take * options.roomSize, fds[1]));
      const auto* bytes = reinterpret_cast<const char*>(result.get());
      for (std::size_t at = 0; at < sizeof(WorkerResult);) {
        const ssize_t n = write(fds[1], bytes + at, sizeof(WorkerResult) - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      _exit(0);
    }
    close(fds[1]);
    workers.push_back({pid, fds[0]});
    room += take;
  }
  // The server's CPU is read from when every worker measures to when the
  // first is done.
  for (Worker& worker : workers) {
    char mark = 0;
    if (read(worker.fd, &mark, 1) != 1) worker.fd = -1;
  }
  std::vector<long> ticksBefore;
  for (pid_t server : servers) ticksBefore.push_back(cpuTicks(server));
  const auto began = std::chrono::steady_clock::now();
  std::vector<double> cpuShare(servers.size(), 0.0);
  std::vector<long> rssKb(servers.size(), 0);
  bool measured = false;
  std::array<std::uint64_t, kBuckets> latency{};
  std::uint64_t writes = 0, expected = 0, reads = 0;
  int ready = 0;
  for (Worker& worker : workers) {
    auto result = std::make_unique<WorkerResult>();
    auto* bytes = reinterpret_cast<char*>(result.get());
    std::size_t at = 0;
    while (worker.fd >= 0 && at < sizeof(WorkerResult)) {
      const ssize_t n = read(worker.fd, bytes + at, sizeof(WorkerResult) - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    if (!measured) {
      measured = true;
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
      for (std::size_t s = 0; s < servers.size(); ++s) {
        cpuShare[s] = static_cast<double>(cpuTicks(servers[s]) - ticksBefore[s]) /
                      static_cast<double>(sysconf(_SC_CLK_TCK)) / took.count();
        rssKb[s] = residentKb(servers[s]);
      }
    }
    if (worker.fd >= 0) close(worker.fd);
    waitpid(worker.pid, nullptr, 0);
    if (at < sizeof(WorkerResult)) continue;
    writes += result->writes;
    expected += result->expected;
    reads += result->reads;
    ready += result->ready;
    for (std::size_t i = 0; i < kBuckets; ++i) latency[i] += result->latency[i];
  }
  stopServers();
  const double loss =
      expected > 0 ? 1.0 - static_cast<double>(reads) / static_cast<double>(expected) : 1.0;
  std::printf("clients %d in rooms of %d (%d in full rooms), %d worker processes, %.0f s\n",
              options.clients, options.roomSize, ready, options.workers, options.seconds);
  std::printf("stream updates: %llu written, %llu of %llu read (%.2f %% lost)\n",
              static_cast<unsigned long long>(writes), static_cast<unsigned long long>(reads),
              static_cast<unsigned long long>(expected), 100.0 * std::max(0.0, loss));
  std::printf("stream latency: p50 %.1f ms, p99 %.1f ms\n", percentile(latency, reads, 0.5),
              percentile(latency, reads, 0.99));
  const double perServer = static_cast<double>(options.clients) / options.relays;
  for (std::size_t s = 0; s < servers.size(); ++s) {
    std::printf("server %zu (port %d): %.0f %% of a core, %ld KiB resident (%.1f KiB a client)\n",
                s + 1, options.port + static_cast<int>(s), 100.0 * cpuShare[s], rssKb[s],
                static_cast<double>(rssKb[s]) / perServer);
  }
  return 0;
}

}  // namespace
}  // namespace zorn::net

int main(int argc, char** argv) {
  zorn::net::Options options;
  CLI::App app{"Drives clients in rooms against zorn servers on 127.0.0.1"};
  app.add_option("--zorn", options.zorn, "the zorn program")->check(CLI::ExistingFile);
  app.add_option("--clients", options.clients, "clients in all (at most 4000 a relay)")
      ->check(CLI::Range(8, 32000));
  app.add_option("--room-size", options.roomSize, "players per room")->check(CLI::Range(2, 32));
  app.add_option("--workers", options.workers, "client processes")->check(CLI::Range(1, 64));
  app.add_option("--seconds", options.seconds, "seconds measured")->check(CLI::Range(1.0, 300.0));
  app.add_option("--setup-seconds", options.setupSeconds, "most seconds to fill the rooms")
      ->check(CLI::Range(1.0, 300.0));
  app.add_option("--port", options.port, "the server's UDP port on 127.0.0.1")
      ->check(CLI::Range(1024, 65535));
  app.add_option("--relays", options.relays, "servers, on consecutive ports")
      ->check(CLI::Range(1, 8));
  app.add_option("--directory", options.directory,
                 "the servers' shared room directory, redis://127.0.0.1:PORT");
  CLI11_PARSE(app, argc, argv);
  return zorn::net::run(options);
}
