/*
 * Runs a whole load test and turns it into a report. runLoad() reads the spawn points, starts a
 * server unless it is given an address, and splits the rooms into slices that run in this process
 * or in forked ones. A thread samples the server's cost meanwhile. Slices and sampler share one
 * absolute time for the end of setup, so they measure the same window without talking to each
 * other. The slices' results are then added up, and percentiles are taken over all latencies
 * together.
 */
#include "tools/load/load_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "platform/engine/resources.h"
#include "platform/map/map_loader.h"
#include "tools/load/load_slice.h"
#include "tools/load/server_process.h"

namespace zorn::load {

namespace {

constexpr double kServerStartSeconds = 10.0;

// Returns at once if the time has already passed.
void sleepUntil(double ms) {
  const double left = ms - monotonicMs();
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
}

// An empty result means failure, with the reason in error; a map that loads but has no spawn point
// counts as one too.
std::vector<engine::Vector3> spawnsOf(const std::string& level, std::string& error) {
  const auto file = engine::Resources::defaultRoot() / "maps" / (level + ".json");
  map::MapLoadResult loaded = map::loadMap(file);
  if (!loaded.ok()) {
    error = loaded.error.message();
    return {};
  }
  std::vector<engine::Vector3> spawns;
  for (const map::MapObject* point : loaded.map->objectsOf("SpawnPoint"))
    spawns.push_back(point->position);
  if (spawns.empty()) error = file.string() + ": no SpawnPoint";
  return spawns;
}

// Whole rooms to each process, as even as they go.
std::vector<SlicePlan> slicesOf(const LoadSettings& settings, int processes) {
  // Rounds up, so a last room may be part full: 70 clients in rooms of 16 make 5 rooms, the last
  // with 6.
  const int rooms = (settings.clients + settings.roomSize - 1) / settings.roomSize;
  std::vector<SlicePlan> slices;
  int room = 0;
  for (int p = 0; p < processes; ++p) {
    // The first processes take the rooms left over: 5 rooms over 2 processes are 3 and 2.
    const int take = rooms / processes + (p < rooms % processes ? 1 : 0);
    SlicePlan slice;
    slice.firstClient = room * settings.roomSize;
    // The cap at settings.clients matters for the part-full last room: with 70 clients the slices
    // get 48 and min(70, 80) - 48 = 22.
    slice.clientCount =
        std::min(settings.clients, (room + take) * settings.roomSize) - slice.firstClient;
    // Each slice gets its share of the connect rate, so together they keep to the total: 35 a
    // second for 70 clients becomes 24 for 48 and 11 for 22. All slices thus need equally long to
    // connect.
    slice.connectsPerSecond = settings.connectsPerSecond * slice.clientCount / settings.clients;
    room += take;
    slices.push_back(slice);
  }
  return slices;
}

// Counts are summed, but pass times keep the worst slice, so meanPassMs becomes the highest mean
// and not a mean over all. Latencies are kept whole because percentiles of parts cannot be
// combined.
void add(SliceResult& total, const SliceResult& part) {
  total.clients += part.clients;
  total.inRooms += part.inRooms;
  total.lost += part.lost;
  total.posesWritten += part.posesWritten;
  total.posesExpected += part.posesExpected;
  total.posesRead += part.posesRead;
  total.callsSent += part.callsSent;
  total.callsExpected += part.callsExpected;
  total.callsRead += part.callsRead;
  total.longestPassMs = std::max(total.longestPassMs, part.longestPassMs);
  total.meanPassMs = std::max(total.meanPassMs, part.meanPassMs);
  if (total.firstFailure.empty()) total.firstFailure = part.firstFailure;
  total.latencies.insert(total.latencies.end(), part.latencies.begin(), part.latencies.end());
}

// Each slice in its own forked process, its result back through a pipe.
bool runForked(const LoadSettings& settings, const std::vector<SlicePlan>& slices,
               SliceResult& total, std::string& error) {
  struct Child {
    pid_t pid = 0;
    int pipe = -1;
  };
  std::vector<Child> children;
  for (const SlicePlan& slice : slices) {
    int ends[2];
    if (pipe(ends) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(ends[0]);
      const std::vector<std::uint8_t> bytes = encodeSlice(runSlice(settings, slice));
      for (std::size_t at = 0; at < bytes.size();) {
        // A pipe may take fewer bytes than offered, so this goes on from where the last write
        // ended.
        const ssize_t n = write(ends[1], bytes.data() + at, bytes.size() - at);
        if (n <= 0) _exit(1);
        at += static_cast<std::size_t>(n);
      }
      // _exit skips the exit handlers and stdio buffers copied from the parent, which would
      // otherwise run or be flushed twice.
      _exit(0);
    }
    // The parent must drop its write end before the next fork; while any copy stays open, the read
    // below never sees the end of the data.
    close(ends[1]);
    if (pid < 0) {
      close(ends[0]);
      break;
    }
    children.push_back({pid, ends[0]});
  }
  // If a start failed, the children already running are still read and waited for below, but the
  // run counts as failed.
  bool ok = children.size() == slices.size();
  if (!ok) error = "could not start every client process";
  for (Child& child : children) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    // Reads to the end before waiting: a child whose result is larger than the pipe's buffer
    // blocks in write, and waiting for it first would hang both.
    for (ssize_t n; (n = read(child.pipe, buffer, sizeof(buffer))) > 0;)
      bytes.insert(bytes.end(), buffer, buffer + n);
    close(child.pipe);
    int status = 0;
    waitpid(child.pid, &status, 0);
    SliceResult part;
    // Needs both a whole result and exit status 0. The loop goes on after a failure so that the
    // other children are reaped.
    if (!decodeSlice(bytes, part) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ok = false;
      error = "a client process failed";
      continue;
    }
    add(total, part);
  }
  return ok;
}

// Reorders values in place. The index is share times size, capped at the last element: of three
// values, 0.50 picks index 1 and 1.0 picks index 2, the largest. No values give 0.
double percentile(std::vector<float>& values, double share) {
  if (values.empty()) return 0.0;
  const auto at = std::min(values.size() - 1,
                           static_cast<std::size_t>(share * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
  return values[at];
}

}  // namespace

double setupSeconds(const LoadSettings& settings) {
  // Connecting at the paced rate, then the rooms' joins and first poses.
  return 3.0 + static_cast<double>(settings.clients) / settings.connectsPerSecond;
}

LoadReport runLoad(const LoadSettings& settings) {
  LoadReport report;
  report.clients = settings.clients;
  report.rooms = (settings.clients + settings.roomSize - 1) / settings.roomSize;
  const std::vector<engine::Vector3> spawns = spawnsOf(settings.map, report.error);
  if (spawns.empty()) return report;

  std::unique_ptr<ServerProcess> server;
  std::string address = settings.server;
  pid_t serverPid = settings.serverPid;
  if (address.empty()) {
    const std::uint16_t port = freeUdpPort();
    // Leaves 16 places spare within fixed bounds: 64 clients give 80, raised to 256.
    const int maxClients = std::clamp(settings.clients + 16, 256, 4000);
    std::vector<std::string> args{
        "--max-clients", std::to_string(maxClients),
        // Every client comes from 127.0.0.1.
        "--max-peers-per-address", std::to_string(settings.clients + 32), "--max-pending-hellos",
        std::to_string(std::max(1024, maxClients)), "--status-query", "false"};
    args.insert(args.end(), settings.serverArgs.begin(), settings.serverArgs.end());
    server = std::make_unique<ServerProcess>(settings.zornBinary, port, args, settings.serverLog);
    if (!server->running()) {
      report.error = "could not start " + settings.zornBinary;
      return report;
    }
    const double deadline = monotonicMs() + kServerStartSeconds * 1000.0;
    while (server->log().find(" listening on UDP") == std::string::npos) {
      // With WNOHANG, waitpid returns 0 while the server still runs; anything else ends the wait
      // without using up the whole deadline.
      if (monotonicMs() > deadline || waitpid(server->pid(), nullptr, WNOHANG) != 0) {
        report.error = "the server did not start:\n" + server->log();
        return report;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    address = "127.0.0.1:" + std::to_string(port);
    serverPid = server->pid();
  }

  // Rooms are not split between processes, so more processes than rooms would leave some with no
  // clients.
  const int processes = std::clamp(settings.processes, 1, report.rooms);
  report.processes = processes;
  std::vector<SlicePlan> slices = slicesOf(settings, processes);
  // Taken only once the server listens, so its start does not eat into the time for connecting.
  const double setupEnd = monotonicMs() + setupSeconds(settings) * 1000.0;
  for (SlicePlan& slice : slices) {
    slice.serverAddress = address;
    slice.spawns = spawns;
    slice.setupEndMs = setupEnd;
  }

  // The server's cost over the window, sampled beside the clients.
  const ProcessSample idle = serverPid > 0 ? sampleProcess(serverPid) : ProcessSample{};
  // Written by the sampler thread alone and read only after join(), so they need no lock.
  ProcessSample atStart, atEnd;
  // Running the slices blocks this thread until they end, hence a thread for the sampling. It
  // holds references to locals, so no return may come before the join.
  std::thread sampler([&] {
    if (serverPid <= 0) return;
    sleepUntil(setupEnd);
    atStart = sampleProcess(serverPid);
    sleepUntil(setupEnd + settings.seconds * 1000.0);
    atEnd = sampleProcess(serverPid);
  });
  SliceResult total;
  bool ran = true;
  if (processes == 1) {
    total = runSlice(settings, slices.front());
  } else {
    ran = runForked(settings, slices, total, report.error);
  }
  sampler.join();
  if (server) {
    // Stopped before its log is read, so that the last status line is in it.
    server->stop();
    report.serverDroppedClients = droppedClientsFromLog(server->log());
  }
  if (!ran) return report;
  // A run that nobody joined is a failure, not a report full of zeros.
  if (total.inRooms == 0) {
    report.error = "no client got into its room (" + total.firstFailure + ")";
    return report;
  }

  report.ok = true;
  report.inRooms = total.inRooms;
  report.lost = total.lost;
  report.firstFailure = total.firstFailure;
  report.posesExpected = total.posesExpected;
  report.posesRead = total.posesRead;
  report.callsExpected = total.callsExpected;
  report.callsRead = total.callsRead;
  report.posesWrittenPerSecond = static_cast<double>(total.posesWritten) / settings.seconds;
  report.latencyP50Ms = percentile(total.latencies, 0.50);
  report.latencyP99Ms = percentile(total.latencies, 0.99);
  report.latencyMaxMs = percentile(total.latencies, 1.0);
  report.clientPassMeanMs = total.meanPassMs;
  report.clientPassMaxMs = total.longestPassMs;
  // Both samples are needed for a difference; without them the server figures keep their defaults.
  // 1.5 s of CPU in a 3 s window is 50 %, and several busy threads can pass 100 %. Memory per
  // client is the growth since before the clients came, held at zero if it shrank: 20000 to 26400
  // KiB with 64 in rooms is 100 KiB each.
  if (atStart.ok && atEnd.ok) {
    report.serverCpuPercent = 100.0 * (atEnd.cpuSeconds - atStart.cpuSeconds) / settings.seconds;
    report.serverResidentMb = static_cast<double>(atEnd.residentKb) / 1024.0;
    report.serverPeakMb = static_cast<double>(atEnd.peakKb) / 1024.0;
    if (idle.ok && report.inRooms > 0)
      report.serverKbPerClient =
          static_cast<double>(atEnd.residentKb - std::min(atEnd.residentKb, idle.residentKb)) /
          static_cast<double>(report.inRooms);
  }
  return report;
}

void printReport(std::FILE* out, const LoadReport& report) {
  if (!report.ok) {
    std::fprintf(out, "zorn-load: failed: %s\n", report.error.c_str());
    return;
  }
  // The string joined for the last argument lives until the call ends, so its c_str() stays valid
  // while printing.
  std::fprintf(
      out, "%d clients in %d rooms from %d client processes; %ld in their rooms, %ld lost%s%s\n",
      report.clients, report.rooms, report.processes, report.inRooms, report.lost,
      report.firstFailure.empty() ? "" : " (first: ",
      report.firstFailure.empty() ? "" : (report.firstFailure + ")").c_str());
  std::fprintf(out,
               "streams: %.0f poses/s written; %ld of %ld read, loss %.2f %%; latency p50 %.1f ms, "
               "p99 %.1f ms, max %.1f ms\n",
               report.posesWrittenPerSecond, report.posesRead, report.posesExpected,
               100.0 * report.streamLoss(), report.latencyP50Ms, report.latencyP99Ms,
               report.latencyMaxMs);
  // The shortfall can be negative, when calls sent just before the window are read inside it.
  std::fprintf(out,
               "calls: %ld read in the window of %ld sent in it (%.2f %% short; reliable, shifted "
               "at the edges)\n",
               report.callsRead, report.callsExpected, 100.0 * report.callLoss());
  // A negative CPU figure stands for not measured, so 0 still prints as a result.
  if (report.serverCpuPercent >= 0.0)
    std::fprintf(out,
                 "server: CPU %.1f %% of a core; memory %.1f MiB resident (peak %.1f), %.1f KiB "
                 "per client\n",
                 report.serverCpuPercent, report.serverResidentMb, report.serverPeakMb,
                 report.serverKbPerClient);
  else
    std::fprintf(out, "server: CPU and memory not measured (no --server-pid)\n");
  // Only a server this run started tells its count, in its last status line.
  if (report.serverDroppedClients >= 0)
    std::fprintf(out, "server dropped %ld clients\n", report.serverDroppedClients);
  // With several processes the average is that of the slowest one, as add() keeps the maximum.
  std::fprintf(out,
               "client processes: a round over their clients %.1f ms on average, %.1f ms at most\n",
               report.clientPassMeanMs, report.clientPassMaxMs);
}

}  // namespace zorn::load
