/*
 * Keeps a string-keyed table as a flat list of entries and turns values into readable text.
 * Lookups, writes and removals scan that list from the front, so their cost grows with the table,
 * and entries stay in the order their keys were first added. Writes keep keys unique, which the
 * equality test relies on. Merging builds on the same find, set and erase steps, while printing
 * recurses through toString for nested tables and lists.
 */
#include "platform/net/value.h"

#include <fmt/format.h>

#include <algorithm>

namespace zorn::net {

namespace {
// Gives get() something that outlives the call to refer to when a key is absent.
const Value nullValue;
}  // namespace

// Going through set() means a repeated key keeps its first position but takes the last value.
Hashtable::Hashtable(std::initializer_list<Entry> entries) {
  for (const auto& [key, value] : entries) set(key, value);
}

const Value* Hashtable::find(std::string_view key) const {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.first == key; });
  return it == entries_.end() ? nullptr : &it->second;
}

// An absent key and a key holding null look the same here; use find() to tell them apart.
const Value& Hashtable::get(std::string_view key) const {
  const Value* found = find(key);
  return found ? *found : nullValue;
}

// A null value is stored like any other; only merge() treats null as removal.
void Hashtable::set(std::string key, Value value) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.first == key; });
  if (it != entries_.end()) {
    it->second = std::move(value);
  } else {
    entries_.emplace_back(std::move(key), std::move(value));
  }
}

bool Hashtable::erase(std::string_view key) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

std::vector<std::string> Hashtable::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& entry : entries_) out.push_back(entry.first);
  return out;
}

// Returns just the keys that really changed: {a: 1, b: 2} merged with {a: 1, b: null, c: 3}
// becomes {a: 1, c: 3} and returns b and c. Removing an absent key reports nothing.
std::vector<std::string> Hashtable::merge(const Hashtable& changes) {
  std::vector<std::string> changed;
  for (const auto& [key, value] : changes) {
    if (value.isNull()) {
      if (erase(key)) changed.push_back(key);
      continue;
    }
    const Value* current = find(key);
    if (current && *current == value) continue;
    set(key, value);
    changed.push_back(key);
  }
  return changed;
}

// Order does not matter. With equal sizes and unique keys, checking one direction is enough.
bool operator==(const Hashtable& a, const Hashtable& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, value] : a) {
    const Value* other = b.find(key);
    if (!other || !(*other == value)) return false;
  }
  return true;
}

namespace {

template <typename T>
std::string listToString(const std::vector<T>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += toString(Value(items[i]));
  }
  return out + "]";
}

// The suffixes keep integer types apart: 5 prints as 5b for a byte, 5 for an int32 and 5L for an
// int64.
struct Printer {
  std::string operator()(std::monostate) const { return "null"; }
  std::string operator()(bool v) const { return v ? "true" : "false"; }
  std::string operator()(std::uint8_t v) const { return fmt::format("{}b", v); }
  std::string operator()(std::int32_t v) const { return fmt::format("{}", v); }
  std::string operator()(std::int64_t v) const { return fmt::format("{}L", v); }
  std::string operator()(float v) const { return fmt::format("{}f", v); }
  std::string operator()(double v) const { return fmt::format("{}", v); }
  std::string operator()(const std::string& v) const { return fmt::format("\"{}\"", v); }
  std::string operator()(const Vector2& v) const { return fmt::format("({}, {})", v.x, v.y); }
  std::string operator()(const Vector3& v) const {
    return fmt::format("({}, {}, {})", v.x, v.y, v.z);
  }
  std::string operator()(const Quaternion& q) const {
    return fmt::format("(w {}, {}, {}, {})", q.w, q.x, q.y, q.z);
  }
  std::string operator()(const PlayerRef& p) const { return fmt::format("player#{}", p.actor); }
  std::string operator()(const Hashtable& table) const {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : table) {
      if (!first) out += ", ";
      first = false;
      out += fmt::format("{}: {}", key, toString(value));
    }
    return out + "}";
  }
  // As a non-template, this overload is chosen over the list template below for bool lists.
  std::string operator()(const std::vector<bool>& v) const {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i)
      out += (i ? ", " : "") + std::string(v[i] ? "true" : "false");
    return out + "]";
  }
  template <typename T>
  std::string operator()(const std::vector<T>& v) const {
    return listToString(v);
  }
};

}  // namespace

// A stored type that no Printer overload accepts stops the build.
std::string toString(const Value& value) {
  return std::visit(Printer{}, value.storage());
}

}  // namespace zorn::net
