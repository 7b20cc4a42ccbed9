#pragma once

#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/config/Color.h"
#include "platform/engine/json_text.h"

namespace zorn::game {

// Reads content JSON into plain game records, one field name to one JSON key.
// Every problem is logged once with the file and the JSON path of the field
// ("GameData.json: /AllWeapons/3/FireRate: expected a number, found a
// string"); unknown keys are warnings, wrong types and out-of-range values are
// errors that make the whole load fail. Fields absent from the JSON keep their
// construction defaults.
class ContentReader {
 public:
  explicit ContentReader(std::string file) : file_(std::move(file)) {}

  bool failed() const { return failed_; }
  const std::string& file() const { return file_; }

  // One field of an object: its key and what reads its value.
  struct Field {
    std::string_view key;
    std::function<void(const nlohmann::json&)> read;
  };

  // Reads the fields of `object`, reporting keys that no field names. False
  // (and one problem) when the value is not an object, so a caller can skip
  // checks that would only repeat it.
  bool Object(const nlohmann::json& object, std::initializer_list<Field> fields);

  void Read(const nlohmann::json& value, bool& out);
  void Read(const nlohmann::json& value, int& out);
  void Read(const nlohmann::json& value, float& out);
  void Read(const nlohmann::json& value, std::string& out);
  // [r, g, b] or [r, g, b, a], each 0..1.
  void Read(const nlohmann::json& value, Color& out);

  // An enumeration written as its name ("Sniper") or its number (2).
  template <typename E>
  void ReadEnum(const nlohmann::json& value, E& out,
                std::initializer_list<std::pair<E, std::string_view>> names);

  template <typename T>
  void Read(const nlohmann::json& value, std::vector<T>& out) {
    if (!value.is_array()) return Problem(Expected("an array", value));
    out.clear();
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      Enter(std::to_string(i));
      T item{};
      ReadItem(value[i], item);
      out.push_back(std::move(item));
      Leave();
    }
  }

  // Binds a field to a member read with the overloads above or, for records,
  // with a ReadContent(ContentReader&, const json&, T&) found by lookup.
  template <typename T>
  Field Bind(std::string_view key, T& out) {
    return {key, [this, &out](const nlohmann::json& value) { ReadItem(value, out); }};
  }

  // Range checks done after reading; `field` is relative to the current path.
  void Check(bool condition, std::string_view field, std::string_view problem);
  void Problem(std::string_view problem);
  void Warning(std::string_view problem);

  // A number written whole (3 or 3.0); otherwise none, and the problem is
  // reported (3.5, "3", a whole number beyond 64 bits).
  std::optional<long long> WholeNumber(const nlohmann::json& value);

  void Enter(std::string_view segment) { path_.emplace_back(segment); }
  void Leave() { path_.pop_back(); }
  std::string Path() const;

 private:
  template <typename T>
  void ReadItem(const nlohmann::json& value, T& out) {
    if constexpr (requires { Read(value, out); }) {
      Read(value, out);
    } else {
      ReadContent(*this, value, out);
    }
  }
  void ReadField(const Field& field, const nlohmann::json& value);
  static std::string Expected(std::string_view what, const nlohmann::json& found);

  std::string file_;
  std::vector<std::string> path_;
  bool failed_ = false;
};

template <typename E>
void ContentReader::ReadEnum(const nlohmann::json& value, E& out,
                             std::initializer_list<std::pair<E, std::string_view>> names) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    for (const auto& [item, name] : names) {
      if (name == text) {
        out = item;
        return;
      }
    }
  } else if (value.is_number()) {
    if (const std::optional<long long> number = WholeNumber(value)) {
      for (const auto& [item, name] : names) {
        if (static_cast<long long>(item) == *number) {
          out = item;
          return;
        }
      }
    } else {
      return;  // reported as not a whole number
    }
  }
  std::string choices;
  for (const auto& [item, name] : names) {
    if (!choices.empty()) choices += ", ";
    choices += name;
  }
  Problem("expected one of " + choices + ", found " + engine::jsonExcerpt(value));
}

}  // namespace zorn::game
