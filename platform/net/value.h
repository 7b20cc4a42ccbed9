#pragma once

#include "platform/engine/math.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zorn::net {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// A player named inside a call argument or an event. Only the actor number
// travels; the receiver resolves it against its own room.
struct PlayerRef {
  std::int32_t actor = 0;
  friend bool operator==(const PlayerRef&, const PlayerRef&) = default;
};

class Value;

// String keys to values, in insertion order (a writer's order survives the
// wire). Small tables: lookups are linear.
class Hashtable {
 public:
  using Entry = std::pair<std::string, Value>;

  Hashtable() = default;
  Hashtable(std::initializer_list<Entry> entries);

  // Null for a missing key.
  const Value& get(std::string_view key) const;
  const Value* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  void set(std::string key, Value value);
  bool erase(std::string_view key);
  // Defined below Value: clang instantiates them where they stand, and an
  // Entry needs the whole Value.
  std::size_t size() const;
  bool empty() const;
  std::vector<Entry>::const_iterator begin() const;
  std::vector<Entry>::const_iterator end() const;
  std::vector<std::string> keys() const;

  // Applies a change set: each key takes the new value, a null value removes
  // the key. Returns the keys that really changed.
  std::vector<std::string> merge(const Hashtable& changes);

  friend bool operator==(const Hashtable& a, const Hashtable& b);

 private:
  std::vector<Entry> entries_;
};

// One boxed value of a remote-call argument, an event content or a custom
// property. The order of the alternatives is the wire tag: append only.
class Value {
 public:
  using Storage =
      std::variant<std::monostate, bool, std::uint8_t, std::int32_t, std::int64_t, float, double,
                   std::string, Vector2, Vector3, Quaternion, PlayerRef, Hashtable,
                   std::vector<bool>, std::vector<std::uint8_t>, std::vector<std::int32_t>,
                   std::vector<std::int64_t>, std::vector<float>, std::vector<double>,
                   std::vector<std::string>, std::vector<Vector2>, std::vector<Vector3>,
                   std::vector<Quaternion>, std::vector<Value>>;

  Value() = default;
  template <typename T>
  requires std::is_constructible_v<Storage, T&&> &&
      (!std::is_same_v<std::remove_cvref_t<T>, Value>)Value(T&& value)
      : storage_(std::forward<T>(value)) {}
  Value(const char* text) : storage_(std::string(text)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(storage_);
  }
  // The value when it holds a T, else none: a reader never guesses a type.
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&storage_);
  }
  template <typename T>
  T valueOr(T fallback) const {
    const T* held = as<T>();
    return held ? *held : fallback;
  }
  std::size_t tag() const { return storage_.index(); }
  const Storage& storage() const { return storage_; }
  Storage& storage() { return storage_; }

  friend bool operator==(const Value& a, const Value& b) { return a.storage_ == b.storage_; }

 private:
  Storage storage_;
};

inline std::size_t Hashtable::size() const { return entries_.size(); }
inline bool Hashtable::empty() const { return entries_.empty(); }
inline std::vector<Hashtable::Entry>::const_iterator Hashtable::begin() const {
  return entries_.begin();
}
inline std::vector<Hashtable::Entry>::const_iterator Hashtable::end() const {
  return entries_.end();
}

inline constexpr std::size_t valueTagCount = std::variant_size_v<Value::Storage>;

// A short readable form for logs and test failures.
std::string toString(const Value& value);

}  // namespace zorn::net
