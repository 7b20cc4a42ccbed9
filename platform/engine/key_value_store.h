#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zorn::engine {

// The persisted key-value store: string keys mapped to an int, a float or a
// text, kept in one JSON file per installation. Values live in memory; save()
// writes the whole file atomically (temp file in the same folder, fsync,
// rename), so a crash leaves either the old file or the new one.
//
// A read of an absent key, or of a key that holds another type, returns the
// caller's default. Reads never write. A corrupt file is moved aside beside
// the store (".corrupt" suffix) and the store starts empty, so nothing is lost.
class KeyValueStore {
 public:
  using Value = std::variant<int, float, std::string>;

  // The store file named by ZORN_STORE, else $XDG_DATA_HOME/zorn/settings.json,
  // else ~/.local/share/zorn/settings.json.
  static std::filesystem::path defaultPath();

  // A store in memory only: what a world holds unless its client installs a
  // file store, so headless clients and tests never touch the player's file.
  KeyValueStore() = default;
  // The store kept in `path`; an empty path gives a store in memory only.
  explicit KeyValueStore(std::filesystem::path path);
  static KeyValueStore inMemory() { return KeyValueStore(); }
  // The player's own store, for a client that runs on a device.
  static KeyValueStore atDefaultPath() { return KeyValueStore(defaultPath()); }
  // Saves pending changes, as an engine does at quit.
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  const std::filesystem::path& path() const { return path_; }

  bool hasKey(std::string_view key) const;
  int getInt(std::string_view key, int defaultValue = 0) const;
  float getFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
  std::optional<Value> get(std::string_view key) const;

  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);
  void deleteKey(std::string_view key);
  void deleteAll();

  // Writes the store if anything changed since the last load or save. Returns
  // false (and logs the file and the problem) when the write fails; the values
  // stay in memory and the old file stays intact.
  bool save();
  bool hasUnsavedChanges() const { return dirty_; }
  std::size_t size() const { return values_.size(); }

  // Re-reads the file, dropping unsaved changes.
  void reload();

 private:
  void set(std::string_view key, Value value);
  void moveCorruptFileAside() const;

  std::filesystem::path path_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace zorn::engine
