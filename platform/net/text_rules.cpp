/*
 * Vets nicknames and property keys, returning the first problem found as text or an empty string,
 * and sizes entries by encoding them into a scratch buffer, so the count follows the wire format.
 */
#include "platform/net/text_rules.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "platform/net/wire.h"

namespace zorn::net {

bool hasControlCharacters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Where char is signed, an uncast UTF-8 byte such as 0xC3 would be negative and pass for a
    // control character.
    return byte < 0x20 || byte == 0x7F;
  });
}

std::string nicknameProblem(std::string_view nickname, std::size_t maxCharacters) {
  const auto characters =
      static_cast<std::size_t>(std::count_if(nickname.begin(), nickname.end(), [](char c) {
        // Skips UTF-8 continuation bytes (10xxxxxx): "é", bytes C3 A9, counts once.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }));
  if (characters > maxCharacters)
    return fmt::format("nickname of {} characters (limit {})", characters, maxCharacters);
  if (nickname.find_first_of("<>[]{}") != std::string_view::npos) return "markup in nickname";
  if (nickname.find_first_of(":/") != std::string_view::npos) return "':' or '/' in nickname";
  return {};
}

std::string keyProblem(std::string_view key, std::size_t maxBytes) {
  if (key.empty()) return "empty property key";
  if (key.size() > maxBytes)
    return fmt::format("property key of {} bytes (limit {})", key.size(), maxBytes);
  // The {:?} escapes the key, keeping the raw control character out of the message.
  if (hasControlCharacters(key)) return fmt::format("control character in property key {:?}", key);
  return {};
}

std::size_t encodedBytes(std::string_view key, const Value& value) {
  std::vector<std::uint8_t> bytes;
  ByteWriter writer(bytes);
  writer.string(key);
  writer.value(value);
  return bytes.size();
}

std::size_t encodedBytes(const Hashtable& table) {
  std::size_t total = 0;
  for (const auto& [key, value] : table) total += encodedBytes(key, value);
  return total;
}

}  // namespace zorn::net
