#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/net/value.h"

namespace zorn::net {

// True when text holds a C0 control character (NUL, BEL, ESC, CR, LF, ...) or
// DEL: such names would forge log lines or print as terminal commands.
bool hasControlCharacters(std::string_view text);

// Why a property key may not be stored, or empty when it may: empty, longer
// than maxBytes, or holding a control character.
std::string keyProblem(std::string_view key, std::size_t maxBytes);

// Longest nickname the server takes by default. [Units: UTF-8 characters]
inline constexpr std::size_t maxNicknameCharacters = 32;

// Why the server refuses a nickname, or empty when it takes it: longer than
// maxCharacters, or holding markup ("<", ">", "[", "]", "{", "}":
// names are shown as rich text), ":" or "/" (they separate names in chat
// channels and stored friends lists). Control characters are refused before.
std::string nicknameProblem(std::string_view nickname,
                            std::size_t maxCharacters = maxNicknameCharacters);

// Bytes a key and its value take on the wire.
std::size_t encodedBytes(std::string_view key, const Value& value);
// Bytes the entries of a table take on the wire.
std::size_t encodedBytes(const Hashtable& table);

}  // namespace zorn::net
