/*
 * Appends events as JSON lines to analytics.jsonl and moves that file aside when the next line
 * would pass maxBytes. record() opens the file when needed, and rotate() closes it so that the
 * following open() starts a new one. A file that cannot be opened is tried again at the next
 * event.
 */
#include "platform/services/json_lines_sink.h"

#include <fmt/format.h>

#include <system_error>

#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"

namespace zorn::services {

namespace fs = std::filesystem;

fs::path userDataFolder() {
  const fs::path folder = engine::KeyValueStore::defaultPath().parent_path();
  // A bare file name has no parent, so the working folder is used.
  return folder.empty() ? fs::path(".") : folder;
}

JsonLinesSink::JsonLinesSink(JsonLinesSettings settings) : settings_(std::move(settings)) {}

fs::path JsonLinesSink::currentFile() const {
  return settings_.folder / "analytics.jsonl";
}

fs::path JsonLinesSink::rotatedFile(int index) const {
  return settings_.folder / fmt::format("analytics.{}.jsonl", index);
}

bool JsonLinesSink::open() {
  if (out_.is_open()) return true;
  std::error_code error;
  fs::create_directories(settings_.folder, error);
  const fs::path file = currentFile();
  out_.open(file, std::ios::app | std::ios::binary);
  if (!out_) {
    if (!reportedFailure_)
      engine::Log::warning("Analytics file {} cannot be written; events are dropped",
                           file.string());
    reportedFailure_ = true;
    return false;
  }
  // Counts what earlier runs left, since the file is opened to append.
  size_ = fs::file_size(file, error);
  if (error) size_ = 0;
  return true;
}

void JsonLinesSink::rotate() {
  out_.close();
  std::error_code error;
  if (settings_.keepFiles <= 0) {
    fs::remove(currentFile(), error);
  } else {
    fs::remove(rotatedFile(settings_.keepFiles), error);
    // Oldest first, so no rename lands on a file still to be moved: with keepFiles 3, .3 is
    // already gone, .2 becomes .3, then .1 becomes .2.
    for (int index = settings_.keepFiles - 1; index >= 1; --index)
      if (fs::exists(rotatedFile(index), error))
        fs::rename(rotatedFile(index), rotatedFile(index + 1), error);
    fs::rename(currentFile(), rotatedFile(1), error);
  }
  size_ = 0;
}

void JsonLinesSink::record(const AnalyticsEvent& event) {
  const std::string line = toJsonLine(event) + "\n";
  if (!open()) return;
  // A line longer than the limit still gets a file of its own.
  if (size_ > 0 && size_ + line.size() > settings_.maxBytes) {
    rotate();
    if (!open()) return;
  }
  out_ << line;
  out_.flush();
  size_ += line.size();
}

}  // namespace zorn::services
