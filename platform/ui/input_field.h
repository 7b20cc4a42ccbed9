#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/object.h"
#include "platform/ui/pointer.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace zorn::ui {

class Text;

// A line of text the player types. A click focuses it; the drawing client
// (or a test) then feeds typed text, backspaces and the submit key.
// onEndEdit comes when editing ends: submit, or focus lost.
class InputField : public Selectable, public PointerClickHandler {
 public:
  // Characters (not bytes) allowed; 0 for no limit.
  int characterLimit = 0;
  // Shows the text when set.
  engine::Ref<Text> textComponent;
  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Cut to the limit; calls onValueChanged when the text changes.
  void setText(std::string_view text);
  void setTextWithoutNotify(std::string_view text);

  bool isFocused() const { return focused_; }
  void activate();
  // Ends editing: onEndEdit with the text.
  void deactivate();
  // Appends while focused, as far as the limit allows.
  void typeText(std::string_view typed);
  // Removes the last character while focused.
  void backspace();
  // The submit key: ends editing.
  void submit() { deactivate(); }

  // Number of UTF-8 characters in text.
  static std::size_t characterCount(std::string_view text);

  void onDisable() override;
  void onPointerClick(const PointerEvent& event) override;

 private:
  std::string limited(std::string_view text) const;
  void show();

  std::string text_;
  bool focused_ = false;
};

}  // namespace zorn::ui
