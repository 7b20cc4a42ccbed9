/*
 * Edits a UTF-8 string by whole characters while focused. typeText and backspace build the new
 * string and pass it to setText, which applies the limit, updates the shown text and raises
 * onValueChanged only on a real change.
 */
#include "platform/ui/input_field.h"

#include "platform/ui/text.h"

namespace zorn::ui {

namespace {

bool isContinuation(char byte) {
  // Bytes after the first of a multi-byte character have the form 10xxxxxx.
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::size_t InputField::characterCount(std::string_view text) {
  std::size_t count = 0;
  for (char byte : text)
    if (!isContinuation(byte)) ++count;
  return count;
}

std::string InputField::limited(std::string_view text) const {
  if (characterLimit <= 0) return std::string(text);
  std::size_t characters = 0;
  std::size_t end = 0;
  // Cut only before the first byte of a character, never inside one.
  for (; end < text.size(); ++end) {
    if (isContinuation(text[end])) continue;
    // With a limit of 2, the four bytes of "aéb" are cut at index 3, which keeps both bytes of é.
    if (characters == static_cast<std::size_t>(characterLimit)) break;
    ++characters;
  }
  return std::string(text.substr(0, end));
}

void InputField::setText(std::string_view text) {
  // A full copy is made before text_ changes, since backspace passes a view into text_ itself.
  std::string next = limited(text);
  if (next == text_) return;
  text_ = std::move(next);
  show();
  onValueChanged.invoke(text_);
}

void InputField::setTextWithoutNotify(std::string_view text) {
  text_ = limited(text);
  show();
}

void InputField::activate() {
  if (isInteractable()) focused_ = true;
}

void InputField::deactivate() {
  if (!focused_) return;
  // Cleared before the event, so a listener that calls deactivate again does not raise onEndEdit
  // twice.
  focused_ = false;
  onEndEdit.invoke(text_);
}

void InputField::typeText(std::string_view typed) {
  if (focused_) setText(text_ + std::string(typed));
}

void InputField::backspace() {
  if (!focused_ || text_.empty()) return;
  std::size_t cut = text_.size() - 1;
  while (cut > 0 && isContinuation(text_[cut])) --cut;
  setText(std::string_view(text_).substr(0, cut));
}

void InputField::onDisable() {
  deactivate();
}

void InputField::onPointerClick(const PointerEvent&) {
  activate();
}

void InputField::show() {
  if (textComponent) textComponent->text = text_;
}

}  // namespace zorn::ui
