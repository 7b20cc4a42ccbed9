#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorn::engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// "debug", "info", "warning" or "error"; anything else is none.
std::optional<LogLevel> parseLogLevel(std::string_view name);
std::string_view logLevelName(LogLevel level);

struct LogEntry {
  LogLevel level = LogLevel::Info;
  std::string message;
  // Whom the line concerns (a client, the relay), from the innermost LogTag.
  std::string tag;
};

// The engine log. Game code writes fixed messages here; tests read them back
// through a LogCapture. Printed lines carry the UTC time, the level and the
// tag of whom they concern:
//   2027-01-02T15:47:30.123Z [info] [Player1] Joined room zorn-match as actor 1
// Each line is flushed as it is written, so a piped or redirected log is
// current during a long run.
class Log {
 public:
  static void write(LogLevel level, std::string_view message);

  template <typename... Args>
  static void debug(fmt::format_string<Args...> format, Args&&... args) {
    if (level() <= LogLevel::Debug)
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
  // The level ZORN_LOG_LEVEL names, or Info (an unknown name is reported).
  static LogLevel levelFromEnvironment();
  // Lines at or above this level are printed when nothing captures them
  // (default: every line that passes the level).
  static void setPrintLevel(LogLevel level);

  // Appends printed lines to this file instead of stderr; an empty path goes
  // back to stderr. Opening again closes the old file first (after a log
  // rotation). Returns the problem, or an empty text.
  static std::string setFile(const std::filesystem::path& path);
};

// Names whom the lines written while it lives concern; the innermost tag wins.
class LogTag {
 public:
  explicit LogTag(std::string tag);
  ~LogTag();
  LogTag(const LogTag&) = delete;
  LogTag& operator=(const LogTag&) = delete;

 private:
  std::string tag_;
  LogTag* outer_ = nullptr;
  friend class Log;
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
