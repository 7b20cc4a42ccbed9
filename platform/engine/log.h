#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorn::engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

struct LogEntry {
  LogLevel level = LogLevel::Info;
  std::string message;
};

// The engine log. Game code writes fixed messages here; tests read them back
// through a LogCapture. Lines at or above the print level go to stderr unless
// a capture is active.
class Log {
 public:
  static void write(LogLevel level, std::string_view message);

  template <typename... Args>
  static void debug(fmt::format_string<Args...> format, Args&&... args) {
    write(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void info(fmt::format_string<Args...> format, Args&&... args) {
    write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void warning(fmt::format_string<Args...> format, Args&&... args) {
    write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void error(fmt::format_string<Args...> format, Args&&... args) {
    write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
  }

  // Lines below this level are neither printed nor captured. Default: Info,
  // or the value of ZORN_LOG_LEVEL (debug, info, warning, error).
  static void setLevel(LogLevel level);
  static LogLevel level();
  // Lines at or above this level are printed to stderr when nothing captures them.
  static void setPrintLevel(LogLevel level);
};

// Collects every log line written while it is alive, and keeps them off stderr.
// Captures nest: the innermost one receives the lines.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& entries() const { return entries_; }
  bool contains(std::string_view text) const;
  bool contains(LogLevel level, std::string_view text) const;
  std::size_t count(LogLevel level) const;
  void clear() { entries_.clear(); }

 private:
  friend class Log;
  std::vector<LogEntry> entries_;
  LogCapture* outer_ = nullptr;
};

}  // namespace zorn::engine
