/*
 * Filters log lines by level and sends each one that passes either to the active capture or to
 * stderr. One process-wide state holds both thresholds and the current capture. Captures form a
 * stack through outer_, so they must be destroyed in the reverse order of their construction, as
 * nested scopes do.
 */
#include "platform/engine/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zorn::engine {
namespace {

LogLevel levelFromEnvironment() {
  const char* value = std::getenv("ZORN_LOG_LEVEL");
  if (value == nullptr) return LogLevel::Info;
  // Matching is exact and case-sensitive, so "DEBUG" falls through to Info.
  if (std::strcmp(value, "debug") == 0) return LogLevel::Debug;
  if (std::strcmp(value, "warning") == 0) return LogLevel::Warning;
  if (std::strcmp(value, "error") == 0) return LogLevel::Error;
  return LogLevel::Info;
}

struct LogState {
  LogLevel level = levelFromEnvironment();
  LogLevel printLevel = LogLevel::Info;
  LogCapture* capture = nullptr;
};

LogState& state() {
  // Built on first use, so logging works even during static initialisation; the environment is
  // read at that moment only.
  static LogState instance;
  return instance;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace

void Log::write(LogLevel level, std::string_view message) {
  LogState& s = state();
  if (level < s.level) return;
  if (s.capture != nullptr) {
    // Captured lines skip the print level: with it at Error, a warning stays off stderr but is
    // still captured.
    s.capture->entries_.push_back({level, std::string(message)});
    return;
  }
  if (level >= s.printLevel) {
    // A string_view need not end in a null, so the precision bounds the read.
    std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(message.size()),
                 message.data());
  }
}

void Log::setLevel(LogLevel level) { state().level = level; }
LogLevel Log::level() { return state().level; }
void Log::setPrintLevel(LogLevel level) { state().printLevel = level; }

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

std::size_t LogCapture::count(LogLevel level) const {
  std::size_t n = 0;
  for (const LogEntry& entry : entries_) n += entry.level == level ? 1 : 0;
  return n;
}

}  // namespace zorn::engine
