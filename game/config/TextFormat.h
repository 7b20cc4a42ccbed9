#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "platform/engine/log.h"

namespace zorn::game {

// Fills the numbered placeholders ("{0}", "{1}") of a text from the
// localization table. A text whose placeholders do not fit the arguments is a
// content fault: it is shown unfilled, with one log line, rather than failing
// the caller.
template <typename... Args>
std::string FormatText(std::string_view format, const Args&... args) {
  try {
    return fmt::vformat(format, fmt::make_format_args(args...));
  } catch (const fmt::format_error& error) {
    engine::Log::warning("Text \"{}\" cannot be formatted: {}", format, error.what());
    return std::string(format);
  }
}

// Upper and lower case for UTF-8 text: ASCII and the Latin-1 letters
// (so German and other western European texts change case correctly);
// everything else is kept as it is.
std::string ToUpperText(std::string_view text);
std::string ToLowerText(std::string_view text);
// First character upper case, the rest lower case.
std::string ToTitleText(std::string_view text);

}  // namespace zorn::game
