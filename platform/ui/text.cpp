/*
 * Removes known rich-text tags from a string, or alters the string so that none are recognised.
 * Stripping scans left to right and skips whatever length the tag check reports at a '<'; escaping
 * puts a character after each '<' that makes the same check fail.
 */
#include "platform/ui/text.h"

#include <array>

namespace zorn::ui {

namespace {

// Length of the tag at the start of `rest`, or 0 when it is not one we know.
std::size_t tagLength(std::string_view rest) {
  const std::size_t close = rest.find('>');
  if (close == std::string_view::npos) return 0;
  // Expects `rest` to start with '<'. For "</b>" close is 3 and body "/b", cut to "b"; the result
  // is 4.
  std::string_view body = rest.substr(1, close - 1);
  if (!body.empty() && body.front() == '/') body.remove_prefix(1);
  static constexpr std::array<std::string_view, 2> bare{"b", "i"};
  static constexpr std::array<std::string_view, 2> valued{"size", "color"};
  for (std::string_view name : bare)
    if (body == name) return close + 1;
  for (std::string_view name : valued) {
    if (body == name) return close + 1;
    // The value must not be empty but is not checked further: "size=12" passes, "size=" stays as
    // text.
    if (body.size() > name.size() + 1 && body.starts_with(name) && body[name.size()] == '=')
      return close + 1;
  }
  return 0;
}

}  // namespace

std::string Text::stripRichText(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      if (const std::size_t length = tagLength(text.substr(i)); length > 0) {
        i += length;
        continue;
      }
    }
    plain += text[i++];
  }
  return plain;
}

std::string Text::escapeRichText(std::string_view text) {
  static constexpr std::string_view kZeroWidthSpace = "\u200B";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    escaped += c;
    if (c == '<') escaped += kZeroWidthSpace;
  }
  return escaped;
}

}  // namespace zorn::ui
