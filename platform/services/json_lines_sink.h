#pragma once

// The local analytics sink: one JSON line per event in `analytics.jsonl` of
// a folder (the player's data folder on a device). When the file would grow
// past maxBytes it becomes analytics.1.jsonl (older ones move up to
// analytics.<keepFiles>.jsonl, the oldest is dropped), so the folder never
// holds more than (keepFiles + 1) * maxBytes of events.

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/services/analytics.h"

namespace zorn::services {

struct JsonLinesSettings {
  std::filesystem::path folder;
  // [Limit: > 0] [Units: bytes]
  std::uintmax_t maxBytes = 1024 * 1024;
  // Rotated files kept beside the current one. [Limit: >= 0]
  int keepFiles = 3;
};

// The folder that holds the player's own store: $XDG_DATA_HOME/zorn, else
// ~/.local/share/zorn (or the folder of ZORN_STORE).
std::filesystem::path userDataFolder();

class JsonLinesSink final : public AnalyticsSink {
 public:
  explicit JsonLinesSink(JsonLinesSettings settings);

  void record(const AnalyticsEvent& event) override;

  std::filesystem::path currentFile() const;
  std::filesystem::path rotatedFile(int index) const;

 private:
  void rotate();
  bool open();

  JsonLinesSettings settings_;
  std::ofstream out_;
  std::uintmax_t size_ = 0;
  // Logged once: a folder that cannot be written stays so for the run.
  bool reportedFailure_ = false;
};

}  // namespace zorn::services
