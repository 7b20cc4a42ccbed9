/*
 * Routes each connection's social requests and keeps the sessions they depend on. handle lets
 * OpenSession through to openSession, which creates the User entry; other requests are refused
 * without that entry and otherwise go to their handler with it. An empty string from a handler
 * means done, anything else is a refusal that handle also sends to the client. openSession fills
 * sessions_ (by connection) and peersOf_ (by identity) together and leave empties both, so several
 * connections can share one identity.
 */
#include "platform/net/social_service.h"

#include "platform/engine/log.h"

#include <type_traits>

namespace zorn::net {

using engine::Log;

SocialService::SocialService(const engine::Clock& clock, Send send, PresenceOf presence)
    : clock_(clock), send_(std::move(send)), presence_(std::move(presence)) {}

// Right only while the social requests sit side by side in Message, between the two tags.
bool SocialService::handles(const Message& message) {
  return message.index() >= firstSocialRequestTag && message.index() <= lastSocialRequestTag;
}

// The reference points into the session entry, so it lasts until leave erases that entry; the
// static string gives peers without a session something to refer to.
const std::string& SocialService::identityOf(PeerId peer) const {
  static const std::string none;
  auto it = sessions_.find(peer);
  return it == sessions_.end() ? none : it->second.identity;
}

std::string SocialService::handle(PeerId peer, const std::string& nickname,
                                  const Message& message) {
  std::string problem;
  if (auto* open = std::get_if<OpenSession>(&message)) {
    problem = openSession(peer, nickname, *open);
  } else if (auto it = sessions_.find(peer); it == sessions_.end()) {
    problem = "no session open";
  } else {
    User& user = it->second;
    problem = std::visit(
        [&](const auto& m) -> std::string {
          using T = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<T, ChatSubscribe>) return subscribe(peer, user, m);
          if constexpr (std::is_same_v<T, ChatUnsubscribe>) return unsubscribe(peer, user, m);
          if constexpr (std::is_same_v<T, ChatPublish>) return publish(user, m);
          if constexpr (std::is_same_v<T, ChatPrivate>) return sendPrivate(peer, user, m);
          if constexpr (std::is_same_v<T, ChatSetStatus>) return setStatus(user, m);
          if constexpr (std::is_same_v<T, FriendLookup>) return lookUp(peer, user, m);
          return "not a social request";
        },
        message);
  }
  if (!problem.empty()) send_(peer, ChatRefused{problem});
  return problem;
}

std::string SocialService::openSession(PeerId peer, const std::string& nickname,
                                       const OpenSession& open) {
  // Tested before the store is asked, so a repeated request cannot swap the identity of a running
  // session.
  if (sessions_.count(peer)) return "session already open";
  SessionStore::Opened opened = store_.open(open.deviceKey);
  User& user = sessions_[peer];
  user.identity = opened.identity;
  user.nickname = nickname;
  // The bucket takes the limits as they stand now; a later setLimits does not reach it.
  user.lines = TokenBucket(limits_.linesPerSecond, limits_.lineBurst, clock_.now());
  peersOf_.emplace(user.identity, peer);
  if (opened.forNow)
    Log::warning(
        "Client {} showed a device key the shared sessions cannot be asked about now: "
        "identity {} for this connection only",
        peer, user.identity);
  else if (!open.deviceKey.empty() && !opened.restored)
    Log::info("Client {} showed an unknown device key: new identity {}", peer, user.identity);
  send_(peer, SessionOpened{opened.identity, opened.newKey, opened.restored});
  tellWatchers(user, user.status);
  return {};
}

void SocialService::leave(PeerId peer) {
  auto it = sessions_.find(peer);
  if (it == sessions_.end()) return;
  User& user = it->second;
  for (const std::string& channel : user.channels) dropFromChannel(peer, channel);
  auto [first, last] = peersOf_.equal_range(user.identity);
  for (auto p = first; p != last; ++p) {
    if (p->second == peer) {
      peersOf_.erase(p);
      break;
    }
  }
  // Counted after this peer's entry is gone, so offline is told only when the identity's last
  // connection leaves: with peers 4 and 9 on one identity, 4 leaving tells nobody.
  if (!peersOf_.count(user.identity)) tellWatchers(user, chatStatusOffline);
  // Comes last because user refers into this entry.
  sessions_.erase(it);
}

std::optional<std::size_t> utf8Characters(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++characters) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // Length 0 means a stray continuation byte or a lead of 0xF8 and up. The size test must
    // precede the reads of text[i + k].
    if (length == 0 || i + length > text.size()) return std::nullopt;
    // Keeps the lead's payload bits: mask 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3 A9 gives
    // 3, then 3 << 6 | 0x29 = 0xE9, one character.
    std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return std::nullopt;
    i += length;
  }
  return characters;
}

}  // namespace zorn::net
