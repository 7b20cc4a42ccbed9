#pragma once

// The relay's social services beside its rooms: device sessions, the chat
// (public channels with a bounded history, private messages, a status per
// user) and friend lookups. Every user is the identity its session gave it;
// the sender of every line is stamped here from the connection, and a
// private message reaches only the connections of the identity it names.

#include "platform/engine/clock.h"
#include "platform/net/protocol.h"
#include "platform/net/session_store.h"
#include "platform/net/token_bucket.h"
#include "platform/net/transport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zorn::net {

struct ChatLimits {
  // [Units: UTF-8 characters] [Limit: 1..maxChatCharacters] longer lines are refused.
  std::size_t maxCharacters = maxChatCharacters;
  // [Units: lines] [Limit: 0..maxChatHistory] kept per channel for subscribers.
  std::size_t historyPerChannel = 50;
  // Lines (public or private) one user may send: a burst, then a steady rate.
  double linesPerSecond = 0.5;  // [Units: 1/s]
  double lineBurst = 4.0;       // [Units: lines]
};

// What the relay knows of a connection's place, for friend lookups.
struct SocialPresence {
  std::string nickname;
  std::string visibleRoom;  // empty unless in a room others may see
};

// Users and chat of other relays, when relays share a directory.
struct SocialReach {
  std::function<void(const Message&)> forward;  // a line for the other relays
  std::function<std::optional<FriendState>(const std::string&)> remoteUser;
};

class SocialService {
 public:
  using Send = std::function<void(PeerId, const Message&)>;
  using PresenceOf = std::function<SocialPresence(PeerId)>;

  SocialService(const engine::Clock& clock, Send send, PresenceOf presence);

  void setLimits(const ChatLimits& limits) { limits_ = limits; }
  static bool handles(const Message& message);
  // A social request of a greeted connection. Returns why it was refused
  // (the client is told), or empty.
  std::string handle(PeerId peer, const std::string& nickname, const Message& message);
  void leave(PeerId peer);

  // social_reach.cpp
  void setReach(SocialReach reach) { reach_ = std::move(reach); }
  // Device sessions shared with the other relays instead of kept here alone.
  void shareSessions(SharedSessions shared) { store_.share(std::move(shared)); }
  // Who shows as online here, with the room others may see.
  std::vector<FriendState> onlineUsers() const;
  // A line another relay forwarded, to this relay's readers of it.
  void deliverForwarded(const Message& line);

  // The identity of a connection whose session is open; empty otherwise.
  const std::string& identityOf(PeerId peer) const;
  std::size_t sessionCount() const { return sessions_.size(); }

 private:
  struct User {
    std::string identity;
    std::string nickname;
    std::set<std::string> channels;
    std::int32_t status = chatStatusOnline;
    std::string statusMessage;
    TokenBucket lines;
    std::set<std::string> watching;  // identities it looked up as friends
  };
  struct Channel {
    std::set<PeerId> subscribers;
    std::deque<ChatLine> history;
  };

  std::string openSession(PeerId peer, const std::string& nickname, const OpenSession& open);
  // chat_service.cpp
  std::string subscribe(PeerId peer, User& user, const ChatSubscribe& subscribe);
  std::string unsubscribe(PeerId peer, User& user, const ChatUnsubscribe& unsubscribe);
  std::string publish(User& user, const ChatPublish& publish);
  std::string sendPrivate(PeerId peer, User& user, const ChatPrivate& message);
  std::string setStatus(User& user, const ChatSetStatus& status);
  std::string textProblem(User& user, const std::string& text);
  void dropFromChannel(PeerId peer, const std::string& name);
  void tellWatchers(const User& user, std::int32_t status);
  // friend_service.cpp
  std::string lookUp(PeerId peer, User& user, const FriendLookup& lookup);
  // Whether the user shows as online to others.
  static bool visible(const User& user);

  const engine::Clock& clock_;
  Send send_;
  PresenceOf presence_;
  ChatLimits limits_;
  SocialReach reach_;
  SessionStore store_;
  std::unordered_map<PeerId, User> sessions_;
  std::multimap<std::string, PeerId> peersOf_;  // identity -> its connections
  std::map<std::string, Channel> channels_;
};

// The characters of UTF-8 text; none when it is not valid UTF-8.
std::optional<std::size_t> utf8Characters(std::string_view text);

}  // namespace zorn::net
