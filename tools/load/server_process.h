#pragma once

// One `zorn server` process on 127.0.0.1, started for a load run or already
// running, and what the kernel says it costs: CPU time and resident memory.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zorn::load {

// CPU time and memory of a process at one moment, from /proc.
struct ProcessSample {
  double cpuSeconds = 0.0;     // user and system time so far [Units: s]
  std::size_t residentKb = 0;  // [Units: KiB]
  std::size_t peakKb = 0;      // high-water mark of resident memory [Units: KiB]
  bool ok = false;             // false: the process is gone or unreadable
};

ProcessSample sampleProcess(pid_t pid);

// A UDP port on 127.0.0.1 that was free a moment ago (bound, read back, released).
std::uint16_t freeUdpPort();

class ServerProcess {
 public:
  // Starts `binary server` on 127.0.0.1:port with the extra arguments, its
  // output to logPath; running() tells whether it started.
  ServerProcess(const std::string& binary, std::uint16_t port, std::vector<std::string> extraArgs,
                std::string logPath);
  ~ServerProcess() { stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // SIGTERM and wait; the exit status, or -1 when it did not exit normally.
  int stop();
  std::string log() const;

 private:
  std::string logPath_;
  pid_t pid_ = 0;
  int status_ = -1;
};

// The first "dropped N" of the server's last status line, or -1 without one.
long droppedClientsFromLog(const std::string& log);

}  // namespace zorn::load
