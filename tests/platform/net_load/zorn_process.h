#pragma once

// The `zorn` program run as an operator would, for tests that play against a
// real server over UDP on 127.0.0.1.

#include <enet/enet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/net/enet_host.h"

extern char** environ;

namespace zorn::net::testing {

// A free UDP port on 127.0.0.1: bound, read back and released for the server.
inline std::uint16_t freePort() {
  enet::Library library;
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  ENetHost* host = enet_host_create(&address, 1, 1, 0, 0);
  if (host == nullptr) return 0;
  const std::uint16_t port = host->address.port;
  enet_host_destroy(host);
  return port;
}

// One run of the program with these arguments, its output and errors in one file.
class ZornProcess {
 public:
  ZornProcess(const std::string& binary, std::vector<std::string> args, std::string outputPath)
      : outputPath_(std::move(outputPath)) {
    args.insert(args.begin(), binary);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ZornProcess() { stop(); }
  ZornProcess(const ZornProcess&) = delete;
  ZornProcess& operator=(const ZornProcess&) = delete;

  bool running() const { return pid_ > 0; }
  // Waits for the end; its exit status, or -1.
  int wait() {
    if (pid_ <= 0) return status_;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }
  // SIGKILL: gone without a word, as a crash leaves it.
  void killHard() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    wait();
  }
  // SIGTERM, then its exit status.
  int stop() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    return wait();
  }
  std::string output() const {
    std::ifstream in(outputPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string outputPath_;
  pid_t pid_ = 0;
  int status_ = -1;
};

}  // namespace zorn::net::testing
