#pragma once

// The relay's rules for the in-room chat line ("Chat": text, target 0 all or
// 1 team). A line goes through the server to the whole room, or, for a team
// line, to the sender's team as these rules know it from the players' own
// "Team" properties (never a list the sender names); it is printable,
// not empty, within the length limit, and each sender keeps to the chat rate.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "game/config/ChatLine.h"
#include "game/rules/MatchRulesSettings.h"
#include "platform/net/room_rules.h"
#include "platform/net/token_bucket.h"

namespace zorn::game {

inline constexpr std::string_view kChatMethod = ChatCall::name;

namespace rule {
inline constexpr const char* kChatMalformed = "malformed chat line";
inline constexpr const char* kChatEmpty = "empty chat line";
inline constexpr const char* kChatTooLong = "chat line too long";
inline constexpr const char* kChatRate = "over the chat rate";
inline constexpr const char* kChatNotViaServer = "chat not sent through the server";
}  // namespace rule

class ChatRules {
 public:
  explicit ChatRules(const MatchRulesSettings& settings) : settings_(settings) {}

  // `now` in seconds of the service clock; `teams`: every player's "Team"
  // text by actor number.
  net::RuleVerdict Judge(const net::RuledCall& call, double now,
                         const std::map<std::int32_t, std::string>& teams);
  void Forget(std::int32_t actor) { rates_.forget(actor); }

 private:
  MatchRulesSettings settings_;
  net::SenderRates rates_;
};

}  // namespace zorn::game
