#include "game/rules/ChatRules.h"

#include <vector>

#include "game/config/ChatLine.h"

namespace zorn::game {

using net::RuleVerdict;

RuleVerdict ChatRules::Judge(const net::RuledCall& call, double now,
                             const std::map<std::int32_t, std::string>& teams) {
  // Through the server, so the sender shows only what the room was sent.
  if (call.target != net::RpcTarget::AllViaServer)
    return RuleVerdict::refuse(rule::kChatNotViaServer);
  const std::string* text = call.args.size() == 2 ? call.args[0].as<std::string>() : nullptr;
  const std::int32_t* target = call.args.size() == 2 ? call.args[1].as<std::int32_t>() : nullptr;
  if (text == nullptr || target == nullptr || (*target != 0 && *target != 1))
    return RuleVerdict::refuse(rule::kChatMalformed);
  if (text->size() > kMaxChatBytes || ChatCharacterCount(*text) > kMaxChatCharacters)
    return RuleVerdict::refuse(rule::kChatTooLong);
  if (!CleanChatLine(*text)) return RuleVerdict::refuse(rule::kChatEmpty);
  auto [rate, added] =
      rates_.try_emplace(call.sender, settings_.chatLinesPerSecond, settings_.chatBurst, now);
  (void)added;
  if (!rate->second.take(now)) return RuleVerdict::refuse(rule::kChatRate);
  if (*target == 0) return RuleVerdict::accept();
  // A team line: the sender's team mates and the sender; a sender without a
  // team reaches only itself.
  std::vector<std::int32_t> receivers{call.sender};
  const auto sender = teams.find(call.sender);
  const bool inTeam = sender != teams.end() && sender->second != "None";
  if (inTeam) {
    for (const auto& [actor, team] : teams)
      if (actor != call.sender && team == sender->second) receivers.push_back(actor);
  }
  return RuleVerdict::acceptFor(std::move(receivers));
}

}  // namespace zorn::game
