#include "game/config/TextFormat.h"

#include <algorithm>

namespace zorn::game {
namespace {

enum class Case { Upper, Lower };

// Latin-1 letters are two UTF-8 bytes: 0xC3 then 0x80..0x9E (upper) or
// 0xA0..0xBE (lower), 0x20 apart; 0x97 and 0xB7 are the signs × and ÷.
void convert(std::string& text, std::size_t from, Case to) {
  for (std::size_t i = from; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (to == Case::Upper && c >= 'a' && c <= 'z') text[i] = static_cast<char>(c - 32);
      if (to == Case::Lower && c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c + 32);
      continue;
    }
    if (c == 0xC3 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (to == Case::Upper && next >= 0xA0 && next <= 0xBE && next != 0xB7) {
        text[i + 1] = static_cast<char>(next - 0x20);
      } else if (to == Case::Lower && next >= 0x80 && next <= 0x9E && next != 0x97) {
        text[i + 1] = static_cast<char>(next + 0x20);
      }
      ++i;
    }
  }
}

// Length in bytes of the UTF-8 character that starts at `text[0]`.
std::size_t firstCharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  auto c = static_cast<unsigned char>(text[0]);
  std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return std::min(length, text.size());
}

}  // namespace

std::string ToUpperText(std::string_view text) {
  std::string result(text);
  convert(result, 0, Case::Upper);
  return result;
}

std::string ToLowerText(std::string_view text) {
  std::string result(text);
  convert(result, 0, Case::Lower);
  return result;
}

std::string ToTitleText(std::string_view text) {
  const std::size_t first = firstCharacterLength(text);
  std::string result = ToUpperText(text.substr(0, first));
  std::string rest(text.substr(first));
  convert(rest, 0, Case::Lower);
  return result + rest;
}

}  // namespace zorn::game
