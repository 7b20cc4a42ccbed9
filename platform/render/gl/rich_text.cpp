/*
 * Splits a label's text into runs of one style each, reading nested tags on the way. parseRichText
 * keeps a stack of styles with the label's own at the bottom; an opening tag pushes a changed copy
 * of the top, a closing tag pops, and either first flushes the text gathered so far into a run. A
 * tag that cannot be read changes nothing, and its characters stay in the text.
 */
#include "platform/render/gl/rich_text.h"

#include <charconv>

namespace zorn::render {

using engine::Color;

namespace {

struct Style {
  Color color;
  bool bold = false;
  bool italic = false;
  int size = 14;
};

std::optional<int> parseNumber(std::string_view value) {
  int number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The whole value has to be a positive number: 12px, 0 and an empty value are refused.
  if (error != std::errc() || end != value.data() + value.size() || number <= 0) return {};
  return number;
}

}  // namespace

std::optional<Color> parseTagColor(std::string_view value) {
  if (!value.empty() && value.front() == '#') {
    value.remove_prefix(1);
    if (value.size() != 6 && value.size() != 8) return {};
    // Alpha starts at 1 and keeps that value for six digits: #FF8000 gives 1, 0.502, 0 and 1.
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::size_t i = 0; i < value.size() / 2; ++i) {
      unsigned byte = 0;
      const char* begin = value.data() + i * 2;
      const auto [end, error] = std::from_chars(begin, begin + 2, byte, 16);
      // A pair such as 1G stops after one digit, so the end is checked as well as the error.
      if (error != std::errc() || end != begin + 2) return {};
      channels[i] = static_cast<float>(byte) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
  }
  struct Named {
    std::string_view name;
    Color color;
  };
  static constexpr Named kNames[] = {
      {"white", Color::white()},
      {"black", Color::black()},
      {"red", Color::red()},
      {"green", Color::green()},
      {"blue", Color::blue()},
      {"yellow", {1.0f, 0.92f, 0.016f, 1.0f}},
      {"orange", {1.0f, 0.65f, 0.0f, 1.0f}},
      {"grey", {0.5f, 0.5f, 0.5f, 1.0f}},
  };
  for (const Named& named : kNames)
    if (named.name == value) return named.color;
  return {};
}

std::vector<TextRun> parseRichText(std::string_view text, Color color, int size) {
  std::vector<TextRun> runs;
  std::vector<Style> styles{Style{color, false, false, size}};
  TextRun current{"", color, false, false, size, false};
  bool pendingLine = false;
  auto flush = [&] {
    // Empty runs are dropped, so neighbouring tags make none.
    if (!current.text.empty()) runs.push_back(current);
    const Style& style = styles.back();
    current = TextRun{"", style.color, style.bold, style.italic, style.size, pendingLine};
    pendingLine = false;
  };
  // A tag changes the style of what follows; false when it is no tag of ours.
  auto applyTag = [&](std::string_view tag) {
    const bool closing = !tag.empty() && tag.front() == '/';
    if (closing) tag.remove_prefix(1);
    const std::size_t equals = tag.find('=');
    const std::string_view name = tag.substr(0, equals);
    if (name != "b" && name != "i" && name != "size" && name != "color") return false;
    if (closing) {
      if (equals != std::string_view::npos) return false;
      flush();
      // The label's own style stays at the bottom, so surplus closing tags leave styles.back()
      // valid.
      if (styles.size() > 1) styles.pop_back();
    } else {
      Style next = styles.back();
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view{} : tag.substr(equals + 1);
      if (name == "b") {
        next.bold = true;
      } else if (name == "i") {
        next.italic = true;
      } else if (name == "size") {
        const std::optional<int> number = parseNumber(value);
        if (!number) return false;
        next.size = *number;
      } else {
        const std::optional<Color> tagColor = parseTagColor(value);
        if (!tagColor) return false;
        next.color = *tagColor;
      }
      if ((name == "b" || name == "i") && !value.empty()) return false;
      // The refusals above come before this flush, so a rejected tag does not split the run.
      flush();
      styles.push_back(next);
    }
    // flush began the new run with the style from before the push or pop, so it is brought up to
    // date here.
    const Style& style = styles.back();
    current.color = style.color;
    current.bold = style.bold;
    current.italic = style.italic;
    current.size = style.size;
    return true;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      pendingLine = true;
      flush();
      continue;
    }
    if (c == '<') {
      const std::size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos && applyTag(text.substr(i + 1, close - i - 1))) {
        i = close;
        continue;
      }
    }
    // A refused opening bracket is kept as text and the scan moves on by one character, so a tag
    // starting right after it is still found.
    current.text += c;
  }
  flush();
  return runs;
}

}  // namespace zorn::render
