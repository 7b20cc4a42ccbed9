// The social services' side of relays that share a directory: what this
// relay tells the others of its users, and the chat lines they forward.

#include "platform/net/social_service.h"

namespace zorn::net {

std::vector<FriendState> SocialService::onlineUsers() const {
  std::vector<FriendState> users;
  for (const auto& [peer, user] : sessions_) {
    if (!visible(user)) continue;
    const SocialPresence presence = presence_ ? presence_(peer) : SocialPresence{};
    users.push_back(FriendState{user.identity,
                                presence.nickname.empty() ? user.nickname : presence.nickname, true,
                                presence.visibleRoom});
  }
  return users;
}

void SocialService::deliverForwarded(const Message& line) {
  if (const auto* message = std::get_if<ChatMessage>(&line)) {
    // Only channels someone reads here exist here.
    auto it = channels_.find(message->channel);
    if (it == channels_.end()) return;
    it->second.history.push_back(message->line);
    while (it->second.history.size() > limits_.historyPerChannel) it->second.history.pop_front();
    for (PeerId reader : it->second.subscribers) send_(reader, *message);
  } else if (const auto* privateLine = std::get_if<ChatPrivateMessage>(&line)) {
    auto [first, last] = peersOf_.equal_range(privateLine->to);
    for (auto it = first; it != last; ++it) send_(it->second, *privateLine);
  }
}

}  // namespace zorn::net
