#pragma once

// A local SMTP sink for the mail tests (Debian's python3-aiosmtpd): STARTTLS
// with a certificate made for 127.0.0.1, one account, messages saved as
// files. Started on a free port of 127.0.0.1 and stopped by its PID; it
// also ends by itself after a minute.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace zorn::services::testing {

class SmtpSink {
 public:
  static constexpr const char* kUser = "feedback@zorn.test";
  static constexpr const char* kPassword = "sink-password";

  explicit SmtpSink(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        (folder_ / "key.pem").string() + "' -out '" + certificate().string() + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) {
      problem_ = "openssl could not make the sink's certificate";
      return;
    }
    const std::string script =
        std::string(ZORN_SOURCE_DIR) + "/tests/platform/services/smtp_sink.py";
    const std::string folderText = folder_.string(), cert = certificate().string(),
                      key = (folder_ / "key.pem").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl("/usr/bin/python3", "python3", script.c_str(), folderText.c_str(), cert.c_str(),
              key.c_str(), kUser, kPassword, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Waits for the sink to say it serves: a real process, so real time, bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!std::filesystem::exists(folder_ / "port")) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        problem_ = "the SMTP sink exited (is python3-aiosmtpd installed?)";
        return;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        problem_ = "the SMTP sink did not start in time";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream(folder_ / "port") >> port_;
  }
  ~SmtpSink() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  // Empty when the sink serves.
  const std::string& problem() const { return problem_; }
  int port() const { return port_; }
  std::filesystem::path certificate() const { return folder_ / "cert.pem"; }
  // The n-th message received (from 1), or empty.
  std::string message(int n) const {
    std::ifstream in(folder_ / (std::to_string(n) + ".eml"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path folder_;
  std::string problem_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace zorn::services::testing
