#pragma once

#include <string>
#include <string_view>

#include "platform/ui/graphic.h"

namespace zorn::ui {

// A label. The string is kept exactly as written, rich-text tags and all
// ("<b>NAME:</b> {0}", "<size=12>", "<color=#FF0000FF>"); whoever draws it
// reads the tags.
class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 14;

  // The string without the rich-text tags b, i, size and color, for logs and
  // headless output. Other angle brackets stay.
  std::string plainText() const { return stripRichText(text); }
  static std::string stripRichText(std::string_view text);
  // Text from other players shown as written: every '<' is followed by a
  // zero-width space, so no tag reader (the renderer, stripRichText) sees a
  // tag in it, and nothing visible changes.
  static std::string escapeRichText(std::string_view text);
};

}  // namespace zorn::ui
