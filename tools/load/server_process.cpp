/*
 * Starts and stops a server as a child process, and reads its cost from /proc and its drop count
 * from its log text. The child's output goes to a file, which can be read while it runs or after
 * it stops. A positive pid is the one sign that there is a child to signal and wait for, and
 * stopping clears it.
 */
#include "tools/load/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace zorn::load {

ProcessSample sampleProcess(pid_t pid) {
  ProcessSample sample;
  const std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream stat(dir + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return sample;
  // Fields after the command name, which may hold spaces, closed by its ')'.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return sample;
  // Skips the parenthesis and the space after it, so the first field read is number 3, the state.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Fields 14 and 15 are user and system time in clock ticks; at 100 ticks per second, 250 ticks
  // make 2.5 s.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  sample.cpuSeconds =
      static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream status(dir + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) sample.residentKb = std::stoul(line.substr(6));
    if (line.rfind("VmHWM:", 0) == 0) sample.peakKb = std::stoul(line.substr(6));
  }
  sample.ok = true;
  return sample;
}

std::uint16_t freeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays zero from the initialiser, which lets the kernel choose one; getsockname then
  // reads it back. Any failure returns 0.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  std::uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

ServerProcess::ServerProcess(const std::string& binary, std::uint16_t port,
                             std::vector<std::string> extraArgs, std::string logPath)
    : logPath_(std::move(logPath)) {
  std::vector<std::string> args = {binary,      "server", "--bind",
                                   "127.0.0.1", "--port", std::to_string(port)};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of args, which must stay unchanged until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // Has to come after the open, so that stderr joins stdout in the log file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
  posix_spawn_file_actions_destroy(&actions);
}

int ServerProcess::stop() {
  // A repeated call returns the stored status, so the destructor may follow an explicit stop.
  if (pid_ <= 0) return status_;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = 0;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

std::string ServerProcess::log() const {
  std::ifstream in(logPath_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

long droppedClientsFromLog(const std::string& log) {
  const auto status = log.rfind("Status: ");
  if (status == std::string::npos) return -1;
  const auto dropped = log.find("dropped ", status);
  if (dropped == std::string::npos) return -1;
  // Skips the 8 characters of "dropped "; parsing ends at the first non-digit.
  return std::strtol(log.c_str() + dropped + 8, nullptr, 10);
}

}  // namespace zorn::load
