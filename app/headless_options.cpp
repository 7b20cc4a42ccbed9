/*
 * Judges a typed round length by parsing it whole, quoting the rejected text in its answer.
 */
#include "app/headless_options.h"

#include <fmt/format.h>

#include <charconv>

namespace zorn::app {

std::string CheckRoundSeconds(std::string_view text) {
  int seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // "90s" parses as 90 but stops before the s, so the end comparison refuses it.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds < 1 ||
      seconds > kMaxRoundSeconds)
    return fmt::format("\"{}\" is not whole seconds from 1 to {}", text, kMaxRoundSeconds);
  return {};
}

}  // namespace zorn::app
