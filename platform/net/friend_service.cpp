// The friends half of the social services: who of a list of identities is
// online, and in which room when that room is one others may see.

#include "platform/net/social_service.h"

namespace zorn::net {

std::string SocialService::lookUp(PeerId peer, User& user, const FriendLookup& lookup) {
  user.watching = {lookup.identities.begin(), lookup.identities.end()};
  FriendStates states;
  for (const std::string& identity : lookup.identities) {
    FriendState state{identity, {}, false, {}};
    auto [first, last] = peersOf_.equal_range(identity);
    for (auto it = first; it != last; ++it) {
      const User& other = sessions_.at(it->second);
      if (!visible(other)) continue;
      const SocialPresence presence = presence_ ? presence_(it->second) : SocialPresence{};
      state.online = true;
      state.nickname = presence.nickname.empty() ? other.nickname : presence.nickname;
      if (!presence.visibleRoom.empty()) {
        state.room = presence.visibleRoom;
        break;
      }
    }
    if (first == last && reach_.remoteUser) {
      if (std::optional<FriendState> remote = reach_.remoteUser(identity)) state = *remote;
    }
    states.friends.push_back(std::move(state));
  }
  send_(peer, states);
  return {};
}

}  // namespace zorn::net
