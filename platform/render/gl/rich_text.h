#pragma once

// The rich-text tags the game writes in its labels, read for drawing: b, i,
// size=N and color=#RRGGBB[AA] (or a few colour names), nested, with their
// closing tags. Anything else in angle brackets is text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/color.h"

namespace zorn::render {

struct TextRun {
  std::string text;
  engine::Color color = engine::Color::white();
  bool bold = false;
  bool italic = false;
  int size = 14;  // [canvas units]
  // The run starts a new line ("\n" before it).
  bool newLine = false;
};

// Runs of `text` in order; `color` and `size` are the label's own.
std::vector<TextRun> parseRichText(std::string_view text, engine::Color color, int size);
// "#RRGGBB", "#RRGGBBAA" or a colour name; none when unreadable.
std::optional<engine::Color> parseTagColor(std::string_view value);

}  // namespace zorn::render
