#include "platform/engine/key_value_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/engine/log.h"

namespace zorn::engine {
namespace {

namespace fs = std::filesystem;

std::string errnoText() {
  return std::strerror(errno);
}

// Writes all of `data` to `fd`, retrying short writes and interrupts.
bool writeAll(int fd, const std::string& data) {
  const char* cursor = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t written = ::write(fd, cursor, left);
    if (written < 0) {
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
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::optional<KeyValueStore::Value> valueFromJson(const nlohmann::json& json) {
  if (json.is_number_integer()) {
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
  if (json.is_number_float()) return static_cast<float>(json.get<double>());
  if (json.is_string()) return json.get<std::string>();
  return std::nullopt;
}

}  // namespace

fs::path KeyValueStore::defaultPath() {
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
  if (dirty_) save();
}

void KeyValueStore::reload() {
  values_.clear();
  dirty_ = false;
  if (path_.empty()) return;
  std::error_code error;
  if (!fs::exists(path_, error)) return;
  if (!fs::is_regular_file(path_, error)) {
    Log::error("Key-value store {}: not a regular file; starting empty", path_.string());
    return;
  }

  std::ifstream file(path_, std::ios::binary);
  if (!file) {
    Log::error("Key-value store {}: cannot read the file ({}); starting empty", path_.string(),
               errnoText());
    return;
  }
  std::stringstream text;
  text << file.rdbuf();

  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& parseError) {
    Log::error("Key-value store {} is corrupt: {}", path_.string(), parseError.what());
    moveCorruptFileAside();
    return;
  }
  if (!root.is_object()) {
    Log::error("Key-value store {} is corrupt: the top level is not an object", path_.string());
    moveCorruptFileAside();
    return;
  }

  bool dropped = false;
  for (const auto& [key, json] : root.items()) {
    if (auto value = valueFromJson(json)) {
      values_.emplace(key, std::move(*value));
    } else {
      Log::error("Key-value store {}: key \"{}\" holds an unsupported value ({})", path_.string(),
                 key, json.type_name());
      dropped = true;
    }
  }
  if (dropped) {
    // Keep the original beside the store and write back what could be read.
    moveCorruptFileAside();
    dirty_ = true;
  }
}

void KeyValueStore::moveCorruptFileAside() const {
  fs::path aside = path_;
  aside += ".corrupt";
  std::error_code error;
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
    values_.emplace(std::string(key), std::move(value));
  } else if (found->second != value) {
    found->second = std::move(value);
  } else {
    return;
  }
  dirty_ = true;
}

void KeyValueStore::setInt(std::string_view key, int value) {
  set(key, value);
}
void KeyValueStore::setFloat(std::string_view key, float value) {
  set(key, value);
}
void KeyValueStore::setString(std::string_view key, std::string_view value) {
  set(key, std::string(value));
}

void KeyValueStore::deleteKey(std::string_view key) {
  auto found = values_.find(key);
  if (found == values_.end()) return;
  values_.erase(found);
  dirty_ = true;
}

void KeyValueStore::deleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

bool KeyValueStore::save() {
  if (!dirty_) return true;
  if (path_.empty()) {
    dirty_ = false;
    return true;
  }

  nlohmann::json root = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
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
  if (!directory.empty()) fs::create_directories(directory, error);
  if (error) {
    Log::error("Key-value store {}: cannot create the folder ({})", path_.string(),
               error.message());
    return false;
  }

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
  dirty_ = false;
  return true;
}

}  // namespace zorn::engine
