#pragma once

// What a line of in-room chat may be, the same for the sender, every
// receiver and the relay's match rules: printable text, trimmed, at most
// kMaxChatCharacters characters (UTF-8, never cut inside a character).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/net/remote_call.h"

namespace zorn::game {

// [Limit: characters] a chat line is cut to this many.
inline constexpr std::size_t kMaxChatCharacters = 120;
// [Limit: bytes] what a line of kMaxChatCharacters may take (4 bytes each).
inline constexpr std::size_t kMaxChatBytes = kMaxChatCharacters * 4;

// The line as it may be sent and shown: control characters and broken UTF-8
// dropped, blanks trimmed at both ends, cut to `maxCharacters`; none when
// nothing is left.
std::optional<std::string> CleanChatLine(std::string_view text,
                                         std::size_t maxCharacters = kMaxChatCharacters);

// Number of UTF-8 characters (lead bytes) in text.
std::size_t ChatCharacterCount(std::string_view text);

// A chat line to the room: the text and its target (0 all, 1 team). Anyone
// in the room may send one; the relay's rules decide who receives it.
struct ChatCall {
  static constexpr std::string_view name = "Chat";
  static constexpr net::CallFrom from = net::CallFrom::Anyone;
  std::string text;
  std::int32_t target = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("text", &ChatCall::text, 0, static_cast<double>(kMaxChatBytes)),
                      net::arg("target", &ChatCall::target, 0, 1)};
  }
};

}  // namespace zorn::game
