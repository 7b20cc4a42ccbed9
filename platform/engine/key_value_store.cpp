#include "platform/engine/key_value_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/engine/json_text.h"
#include "platform/engine/log.h"

namespace zorn::engine {
namespace {

namespace fs = std::filesystem;

// Call this straight after the failing call, because a later library call may overwrite errno.
std::string errnoText() {
  return std::strerror(errno);
}

// Writes all of `data` to `fd`, retrying short writes and interrupts.
bool writeAll(int fd, const std::string& data) {
  const char* cursor = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    // A short write moves the window on: if 4 of 10 bytes go out, the next pass starts at byte 4
    // with 6 left.
    ssize_t written = ::write(fd, cursor, left);
    if (written < 0) {
      // An interrupted call wrote nothing, so the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    cursor += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

// Makes the rename itself durable; a failure here is not worth failing the save.
void syncDirectory(const fs::path& directory) {
  // A bare file name has an empty parent path, which stands for the working directory.
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// An exclusive lock on a folder, released when this goes out of scope or the
// process dies (so a killed writer never leaves the store locked).
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) {
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(KeyValueStore::kLockWaitMs);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp) {
        release();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    locked_ = true;
  }
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool locked() const { return locked_; }

 private:
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    locked_ = false;
  }
  int fd_ = -1;
  bool locked_ = false;
};

std::optional<KeyValueStore::Value> valueFromJson(const nlohmann::json& json) {
  if (json.is_number_integer()) {
    // The parser stores non-negative integers as unsigned, so they are compared as such; reading a
    // huge one as int64 first could turn it negative and slip past the range check. 3000000000
    // exceeds 2147483647 and is refused rather than wrapped.
    if (json.is_number_unsigned()) {
      auto value = json.get<std::uint64_t>();
      if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
      return static_cast<int>(value);
    }
    auto value = json.get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
      return std::nullopt;
    }
    return static_cast<int>(value);
  }
  // The spelling of the number picks the type: 5 loads as an int, 5.0 as a float.
  if (json.is_number_float()) return static_cast<float>(json.get<double>());
  if (json.is_string()) return json.get<std::string>();
  return std::nullopt;
}

}  // namespace

fs::path KeyValueStore::defaultPath() {
  // A variable that is set but empty counts as unset, here and in the two checks below.
  if (const char* store = std::getenv("ZORN_STORE"); store != nullptr && *store != '\0') {
    return store;
  }
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
    return fs::path(data) / "zorn" / "settings.json";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "share" / "zorn" / "settings.json";
  }
  return fs::path("zorn-settings.json");
}

KeyValueStore::KeyValueStore(fs::path path) : path_(std::move(path)) {
  reload();
}

KeyValueStore::~KeyValueStore() {
  if (hasUnsavedChanges()) save();
}

void KeyValueStore::reload() {
  values_.clear();
  changes_.clear();
  cleared_ = false;
  rewrite_ = false;
  bool dropped = false;
  if (std::optional<Values> read = readFile(dropped)) values_ = std::move(*read);
  // The original is kept beside the store; write back what could be read.
  rewrite_ = dropped;
}

std::optional<KeyValueStore::Values> KeyValueStore::readFile(bool& dropped) const {
  dropped = false;
  if (path_.empty()) return std::nullopt;
  std::error_code error;
  if (!fs::exists(path_, error)) return std::nullopt;
  if (!fs::is_regular_file(path_, error)) {
    Log::error("Key-value store {}: not a regular file; starting empty", path_.string());
    return std::nullopt;
  }

  std::ifstream file(path_, std::ios::binary);
  if (!file) {
    Log::error("Key-value store {}: cannot read the file ({}); starting empty", path_.string(),
               errnoText());
    return std::nullopt;
  }
  std::stringstream text;
  text << file.rdbuf();

  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& parseError) {
    // Not only syntax: a number beyond a double (1e400) is refused as well.
    Log::error("Key-value store {} is corrupt: {}", path_.string(), jsonErrorText(parseError));
    moveCorruptFileAside();
    return std::nullopt;
  }
  if (!root.is_object()) {
    Log::error("Key-value store {} is corrupt: the top level is not an object", path_.string());
    moveCorruptFileAside();
    return std::nullopt;
  }

  Values values;
  for (const auto& [key, json] : root.items()) {
    if (auto value = valueFromJson(json)) {
      values.emplace(key, std::move(*value));
    } else {
      Log::error("Key-value store {}: key \"{}\" holds an unsupported value ({})", path_.string(),
                 key, jsonExcerpt(json));
      dropped = true;
    }
  }
  if (dropped) moveCorruptFileAside();
  return values;
}

void KeyValueStore::moveCorruptFileAside() const {
  fs::path aside = path_;
  aside += ".corrupt";
  std::error_code error;
  // Each pass tests the name built before it: ".corrupt" first, then ".corrupt.1", ".corrupt.2"
  // and so on, stopping at a free one. The bound keeps the search finite.
  for (int n = 1; fs::exists(aside, error) && n < 1000; ++n) {
    aside = path_;
    aside += ".corrupt." + std::to_string(n);
  }
  fs::rename(path_, aside, error);
  if (error) {
    Log::error("Key-value store {}: cannot keep the corrupt file as {} ({})", path_.string(),
               aside.string(), error.message());
    return;
  }
  Log::warning("Key-value store {}: kept the corrupt file as {}", path_.string(), aside.string());
}

bool KeyValueStore::hasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

std::optional<KeyValueStore::Value> KeyValueStore::get(std::string_view key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

int KeyValueStore::getInt(std::string_view key, int defaultValue) const {
  auto found = values_.find(key);
  if (found == values_.end()) return defaultValue;
  // Types are matched exactly and not converted. A key loaded from the JSON number 2 is an int, so
  // getFloat() returns its default for it, not 2.0.
  const int* value = std::get_if<int>(&found->second);
  return value != nullptr ? *value : defaultValue;
}

float KeyValueStore::getFloat(std::string_view key, float defaultValue) const {
  auto found = values_.find(key);
  if (found == values_.end()) return defaultValue;
  const float* value = std::get_if<float>(&found->second);
  return value != nullptr ? *value : defaultValue;
}

std::string KeyValueStore::getString(std::string_view key, std::string_view defaultValue) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::string(defaultValue);
  const std::string* value = std::get_if<std::string>(&found->second);
  return value != nullptr ? *value : std::string(defaultValue);
}

void KeyValueStore::set(std::string_view key, Value value) {
  auto found = values_.find(key);
  if (found == values_.end()) {
    values_.emplace(std::string(key), value);
  } else if (found->second != value) {
    found->second = value;
  } else {
    return;
  }
  changes_.insert_or_assign(std::string(key), std::move(value));
}

void KeyValueStore::setInt(std::string_view key, int value) {
  set(key, value);
}
void KeyValueStore::setFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    // JSON has no NaN or infinity: written, it would read back as a corrupt file.
    Log::error("Key-value store {}: refused {} for key \"{}\": not a finite number",
               path_.empty() ? "in memory" : path_.string(), value, key);
    return;
  }
  set(key, value);
}
void KeyValueStore::setString(std::string_view key, std::string_view value) {
  set(key, std::string(value));
}

void KeyValueStore::deleteKey(std::string_view key) {
  auto found = values_.find(key);
  if (found == values_.end()) return;
  values_.erase(found);
  changes_.insert_or_assign(std::string(key), std::nullopt);
}

void KeyValueStore::deleteAll() {
  if (values_.empty() && changes_.empty()) return;
  values_.clear();
  changes_.clear();
  cleared_ = true;
}

void KeyValueStore::removeStaleTempFiles() const {
  // Called under the folder lock: no writer is between creating its temp file
  // and renaming it, so every temp file of this store is one a writer left
  // when it died.
  const std::string prefix = path_.filename().string() + ".tmp.";
  std::error_code error;
  const fs::path folder = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const std::string pid = name.substr(prefix.size());
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) {
      Log::warning("Key-value store {}: removed {}, left by a writer that stopped mid-save",
                   path_.string(), name);
    }
  }
}

bool KeyValueStore::save() {
  if (!hasUnsavedChanges()) return true;
  if (path_.empty()) {
    changes_.clear();
    cleared_ = false;
    rewrite_ = false;
    return true;
  }

  const fs::path directory = path_.parent_path();
  std::error_code error;
  if (!directory.empty()) fs::create_directories(directory, error);
  if (error) {
    Log::error("Key-value store {}: cannot create the folder ({})", path_.string(),
               error.message());
    return false;
  }
  FolderLock lock(directory);
  if (!lock.locked()) {
    Log::error("Key-value store {}: cannot write: another writer holds the folder's lock",
               path_.string());
    return false;
  }
  removeStaleTempFiles();

  // What other writers saved since this store last read the file, with this
  // store's own changes on top. Without a readable file this store's view
  // is the base.
  bool dropped = false;
  std::optional<Values> merged = readFile(dropped);
  if (!merged) merged = values_;
  if (cleared_) merged->clear();
  for (const auto& [key, change] : changes_) {
    if (change) {
      merged->insert_or_assign(key, *change);
    } else {
      merged->erase(key);
    }
  }
  if (!writeFile(*merged)) return false;
  values_ = std::move(*merged);
  changes_.clear();
  cleared_ = false;
  rewrite_ = false;
  return true;
}

bool KeyValueStore::writeFile(const Values& values) const {
  nlohmann::json root = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    std::visit(
        // The key by name: clang 14 cannot capture a structured binding.
        [&root, &name = key](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // Stored as a double so the file always reads back as a float.
          if constexpr (std::is_same_v<T, float>) {
            root[name] = static_cast<double>(v);
          } else {
            root[name] = v;
          }
        },
        value);
  }
  // Replace invalid UTF-8 rather than refuse to save the player's settings.
  const std::string text =
      root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  const fs::path directory = path_.parent_path();
  std::error_code error;
  fs::path temp = path_;
  temp += ".tmp." + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    Log::error("Key-value store {}: cannot write ({})", path_.string(), errnoText());
    return false;
  }
  bool written = writeAll(fd, text) && ::fsync(fd) == 0;
  std::string problem = written ? "" : errnoText();
  if (::close(fd) != 0 && written) {
    written = false;
    problem = errnoText();
  }
  if (!written || ::rename(temp.c_str(), path_.c_str()) != 0) {
    if (problem.empty()) problem = errnoText();
    fs::remove(temp, error);
    Log::error("Key-value store {}: cannot write ({})", path_.string(), problem);
    return false;
  }
  syncDirectory(directory);
  return true;
}

}  // namespace zorn::engine
