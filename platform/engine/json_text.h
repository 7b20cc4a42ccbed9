#pragma once

// Helpers for readers of JSON files: what to say about a bad value or a
// library error without letting the value itself decide how long (or how
// deep) the message gets.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zorn::engine {

// A one-line, bounded quote of `value` for an error message: scalars as
// written (long texts cut), containers by their first few scalar members
// with nested containers shown as [...] or {...}. Never recurses, so a value
// nested a million deep costs what a flat one does. [Limit: <= maxChars + 3]
std::string jsonExcerpt(const nlohmann::json& value, std::size_t maxChars = 60);

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string jsonErrorText(const nlohmann::json::exception& error);

// The value of a whole number, also when written with a point (3.0, 1e3);
// none for other numbers (3.5), non-numbers and wholes beyond 64 bits.
std::optional<std::int64_t> jsonWholeNumber(const nlohmann::json& value);

}  // namespace zorn::engine
