/*
 * Walks text one UTF-8 character at a time, so a character is kept or dropped whole and the limit
 * counts characters, not bytes. CharacterLength finds how many bytes belong together, IsControl
 * judges that slice and CleanChatLine appends what passes. ChatCharacterCount checks nothing and
 * only skips continuation bytes.
 */
#include "game/config/ChatLine.h"

#include <algorithm>

namespace zorn::game {

namespace {

// Length of the well-formed UTF-8 character at the start of `rest`, or 0.
std::size_t CharacterLength(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  else
    return 0;
  // Has to precede the loop and the read of rest[1], which would run past the end of a text cut
  // off inside a character.
  if (rest.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return 0;
  const auto second = static_cast<unsigned char>(rest[1]);
  // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

bool IsControl(std::string_view character) {
  if (character.size() == 1) {
    const auto c = static_cast<unsigned char>(character[0]);
    return c < 0x20 || c == 0x7F;
  }
  // C1 controls, U+0080..U+009F.
  return character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
         static_cast<unsigned char>(character[1]) < 0xA0;
}

}  // namespace

std::optional<std::string> CleanChatLine(std::string_view text, std::size_t maxCharacters) {
  std::string clean;
  clean.reserve(std::min(text.size(), maxCharacters * 4));
  std::size_t characters = 0;
  // The limit applies before trailing blanks go: "ab cd" with a limit of 3 gathers "ab " and
  // returns "ab".
  for (std::size_t i = 0; i < text.size() && characters < maxCharacters;) {
    const std::size_t length = CharacterLength(text.substr(i));
    if (length == 0) {
      // Skips a single byte, so good text right after a broken lead survives: the bytes E2 41
      // still yield "A".
      ++i;
      continue;
    }
    const std::string_view character = text.substr(i, length);
    i += length;
    if (IsControl(character) || (clean.empty() && character == " ")) continue;
    clean += character;
    ++characters;
  }
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  if (clean.empty()) return std::nullopt;
  return clean;
}

std::size_t ChatCharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace zorn::game
