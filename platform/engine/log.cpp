/*
 * Filters log lines by level and delivers each to the innermost capture or, when there is none, to
 * a file or stderr. One function-local LogState holds the two levels, the output file and the
 * heads of two chains, one of tags and one of captures. The scope objects link themselves in front
 * on construction and put back what they found on destruction, so they must be destroyed in the
 * reverse order of their construction.
 */
#include "platform/engine/log.h"

#include <fmt/chrono.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zorn::engine {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct LogState {
  LogLevel level = Log::levelFromEnvironment();
  LogLevel printLevel = LogLevel::Debug;
  LogCapture* capture = nullptr;
  LogTag* tag = nullptr;
  std::unique_ptr<std::FILE, FileCloser> file;
};

LogState& state() {
  static LogState instance;
  return instance;
}

// 2027-01-02T15:47:30.123Z
std::string utcTimestamp() {
  const auto now = std::chrono::system_clock::now();
  // Rounding down keeps the remainder within 0 to 999 ms, which fits the three digits: 30.123 s
  // splits into second 30 and 123 ms.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now - seconds).count();
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z",
                     fmt::gmtime(std::chrono::system_clock::to_time_t(seconds)), millis);
}

}  // namespace

// Compares exactly, case included, with the names logLevelName() gives, so "INFO" and "?" are both
// none.
std::optional<LogLevel> parseLogLevel(std::string_view name) {
  for (LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
    if (name == logLevelName(level)) return level;
  }
  return std::nullopt;
}

std::string_view logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void Log::write(LogLevel level, std::string_view message) {
  LogState& s = state();
  if (level < s.level) return;
  std::string tag = s.tag != nullptr ? s.tag->tag_ : std::string();
  if (s.capture != nullptr) {
    s.capture->entries_.push_back({level, std::string(message), std::move(tag)});
    return;
  }
  // Tested after the capture, so the print level doesn't affect what a capture sees: with level
  // Debug and print level Warning, an Info line is captured but not printed.
  if (level < s.printLevel) return;
  std::string line = fmt::format("{} [{}] ", utcTimestamp(), logLevelName(level));
  if (!tag.empty()) line += fmt::format("[{}] ", tag);
  line.append(message);
  line += '\n';
  std::FILE* out = s.file ? s.file.get() : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

LogLevel Log::levelFromEnvironment() {
  const char* value = std::getenv("ZORN_LOG_LEVEL");
  if (value == nullptr || *value == '\0') return LogLevel::Info;
  if (std::optional<LogLevel> level = parseLogLevel(value)) return *level;
  // Goes straight to stderr because this can run while state() is still building its instance;
  // Log::write would call state() again in the middle of that initialisation.
  std::fprintf(stderr, "zorn: ZORN_LOG_LEVEL=%s is not debug, info, warning or error; using info\n",
               value);
  return LogLevel::Info;
}

void Log::setLevel(LogLevel level) { state().level = level; }
LogLevel Log::level() { return state().level; }
void Log::setPrintLevel(LogLevel level) { state().printLevel = level; }

std::string Log::setFile(const std::filesystem::path& path) {
  LogState& s = state();
  if (path.empty()) {
    s.file.reset();
    return {};
  }
  // A file that cannot be opened leaves the lines where they went before.
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr)
    return fmt::format("cannot open {} for appending: {}", path.string(), std::strerror(errno));
  s.file.reset(file);
  return {};
}

LogTag::LogTag(std::string tag) : tag_(std::move(tag)), outer_(state().tag) {
  state().tag = this;
}

LogTag::~LogTag() {
  state().tag = outer_;
}

LogCapture::LogCapture() : outer_(state().capture) { state().capture = this; }

LogCapture::~LogCapture() { state().capture = outer_; }

bool LogCapture::contains(std::string_view text) const {
  for (const LogEntry& entry : entries_) {
    if (entry.message.find(text) != std::string::npos) return true;
  }
  return false;
}

bool LogCapture::contains(LogLevel level, std::string_view text) const {
  for (const LogEntry& entry : entries_) {
    if (entry.level == level && entry.message.find(text) != std::string::npos) return true;
  }
  return false;
}

// Counts this exact level, not the ones above it: Error lines don't add to
// count(LogLevel::Warning).
std::size_t LogCapture::count(LogLevel level) const {
  std::size_t n = 0;
  for (const LogEntry& entry : entries_) n += entry.level == level ? 1 : 0;
  return n;
}

}  // namespace zorn::engine
