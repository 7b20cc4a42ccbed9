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
// Several processes may share one file: save() holds an exclusive lock on the
// store's folder, re-reads the file and writes it with this store's own
// changes (sets and deletes since its last load or save) applied on top, so
// every writer keeps its keys; the merged result is what this store then
// holds. Temp files left by writers that died mid-save are removed by the
// next save.
//
// A read of an absent key, or of a key that holds another type, returns the
// caller's default. Reads never write. A corrupt file is moved aside beside
// the store (".corrupt" suffix) and the store starts empty, so nothing is lost.
// Floats must be finite: a NaN or an infinity is refused at set, with a log
// line, since the file could not hold it.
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
  // false (and logs the file and the problem) when the write fails or another
  // writer holds the lock for longer than kLockWait; the values and changes
  // stay in memory (a later save tries again) and the old file stays intact.
  bool save();
  bool hasUnsavedChanges() const { return cleared_ || rewrite_ || !changes_.empty(); }
  std::size_t size() const { return values_.size(); }

  // Re-reads the file, dropping unsaved changes.
  void reload();

  // [Units: ms] How long save() waits for another writer's lock.
  static constexpr int kLockWaitMs = 5000;

 private:
  using Values = std::map<std::string, Value, std::less<>>;
  void set(std::string_view key, Value value);
  // The file's entries; none when it is missing or unreadable. A corrupt file
  // is moved aside; `dropped` tells that some entries could not be kept.
  std::optional<Values> readFile(bool& dropped) const;
  void moveCorruptFileAside() const;
  // Removes temp files of this store left by writers that died mid-save.
  void removeStaleTempFiles() const;
  bool writeFile(const Values& values) const;

  std::filesystem::path path_;
  Values values_;
  // Keys set (a value) or deleted (none) since the last load or save.
  std::map<std::string, std::optional<Value>, std::less<>> changes_;
  // deleteAll since the last load or save: the file's other keys go too.
  bool cleared_ = false;
  // The file was moved aside as corrupt: write back what could be read.
  bool rewrite_ = false;
};

}  // namespace zorn::engine
