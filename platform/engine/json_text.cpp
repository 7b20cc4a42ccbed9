#include "platform/engine/json_text.h"

#include <cmath>
#include <string_view>

namespace zorn::engine {
namespace {

using nlohmann::json;

constexpr std::size_t kMembersShown = 3;

std::string scalarText(const json& value, std::size_t maxChars) {
  if (value.is_array()) return value.empty() ? "[]" : "[...]";
  if (value.is_object()) return value.empty() ? "{}" : "{...}";
  // Invalid UTF-8 in a text must not turn an error message into another error.
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() > maxChars) {
    text.resize(maxChars);
    text += "...";
  }
  return text;
}

}  // namespace

std::string jsonExcerpt(const json& value, std::size_t maxChars) {
  if (!value.is_structured() || value.empty()) return scalarText(value, maxChars);
  const bool isObject = value.is_object();
  std::string text(1, isObject ? '{' : '[');
  std::size_t shown = 0;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (shown == kMembersShown || text.size() >= maxChars) {
      text += ", ...";
      break;
    }
    if (shown > 0) text += ", ";
    if (isObject) text += scalarText(json(it.key()), maxChars / 2) + ": ";
    text += scalarText(*it, maxChars - std::min(maxChars, text.size()));
    ++shown;
  }
  text += isObject ? '}' : ']';
  return text;
}

std::string jsonErrorText(const json::exception& error) {
  std::string_view text = error.what();
  if (!text.empty() && text.front() == '[') {
    const auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

std::optional<std::int64_t> jsonWholeNumber(const json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (!value.is_number_float()) return std::nullopt;
  const double number = value.get<double>();
  // 2^63 is the first double beyond int64; every double below it in size is exact.
  if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) >= 0x1p63) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(number);
}

}  // namespace zorn::engine
