#include "game/rules/ChatRules.h"

#include <vector>

namespace zorn::game {

using net::RuleVerdict;

RuleVerdict ChatRules::Judge(const net::RuledCall& call, double now,
                             const std::map<std::int32_t, std::string>& teams) {
  // Through the server, so the sender shows only what the room was sent.
  if (call.target != net::RpcTarget::AllViaServer)
    return RuleVerdict::refuse(rule::kChatNotViaServer);
  // Length first, so an over-long line is named as one even past the byte bound.
  if (std::string raw; call.args.reader().read(raw) &&
                       (raw.size() > kMaxChatBytes || ChatCharacterCount(raw) > kMaxChatCharacters))
    return RuleVerdict::refuse(rule::kChatTooLong);
  const net::DecodedCall<ChatCall> line = net::decodeCall<ChatCall>(call.args);
  if (!line) return RuleVerdict::refuse(rule::kChatMalformed);
  if (!CleanChatLine(line->text)) return RuleVerdict::refuse(rule::kChatEmpty);
  if (!rates_.take(call.sender, now, settings_.chatLinesPerSecond, settings_.chatBurst))
    return RuleVerdict::refuse(rule::kChatRate);
  if (line->target == 0) return RuleVerdict::accept();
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
