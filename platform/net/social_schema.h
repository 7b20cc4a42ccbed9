/*
 * Binds each social record to compile-time metadata: a name, plus a tuple pairing every member
 * with the bounds its wire form must keep. The two together satisfy the Record concept, so generic
 * code can walk a record through its member pointers without knowing its type. Client requests and
 * server answers draw on the same constants, which keeps a value accepted in one direction within
 * range when it is relayed in the other. A member added to a record needs an entry here too, since
 * tableIsComplete compares the tuple's size with the member count.
 */
#pragma once

// Field tables of the social records (social_messages.h); protocol.cpp only.

#include "platform/net/schema.h"
#include "platform/net/social_messages.h"

#include <tuple>

namespace zorn::net::schema {

namespace social {
constexpr std::int64_t identityMax = static_cast<std::int64_t>(maxIdentityLength);
constexpr std::int64_t channelsMax = static_cast<std::int64_t>(maxChatChannels);
// The character limit is the server's; the wire allows four bytes for each.
constexpr std::int64_t textBytesMax = static_cast<std::int64_t>(maxChatCharacters) * 4;
// Shared by publish, history and message records, so a channel name that can be published to also
// fits the lines sent back.
constexpr std::int64_t channelMax = 64;
constexpr std::int64_t bytesMax = static_cast<std::int64_t>(maxChatBytes);
}  // namespace social

// An empty key must pass, as a new device has none. The upper bound is 40 * 2 = 80, which leaves
// room for the 64 hex characters SessionStore issues.
template <>
struct Schema<OpenSession> {
  static constexpr std::string_view name = "OpenSession";
  static constexpr auto fields =
      std::tuple{field("deviceKey", &OpenSession::deviceKey, 0, social::identityMax * 2)};
};
// The channels range counts names, not bytes: 1 to 16, so a request naming none is out of range. A
// historyLength of 0 is valid and asks for no past lines.
template <>
struct Schema<ChatSubscribe> {
  static constexpr std::string_view name = "ChatSubscribe";
  static constexpr auto fields = std::tuple{
      field("channels", &ChatSubscribe::channels, 1, social::channelsMax),
      field("historyLength", &ChatSubscribe::historyLength, 0,
            static_cast<std::int64_t>(maxChatHistory)),
  };
};
template <>
struct Schema<ChatUnsubscribe> {
  static constexpr std::string_view name = "ChatUnsubscribe";
  static constexpr auto fields =
      std::tuple{field("channels", &ChatUnsubscribe::channels, 1, social::channelsMax)};
};
template <>
struct Schema<ChatPublish> {
  static constexpr std::string_view name = "ChatPublish";
  static constexpr auto fields = std::tuple{
      field("channel", &ChatPublish::channel, 1, social::channelMax),
      field("text", &ChatPublish::text, 0, social::textBytesMax),
  };
};
// Text may be empty because a binary message carries its content in bytes. At the limits the three
// fields hold 40 + 800 + 4096 = 4936 bytes, well under the default 16 KiB maxMessageBytes; raising
// maxChatBytes eats into that margin.
template <>
struct Schema<ChatPrivate> {
  static constexpr std::string_view name = "ChatPrivate";
  static constexpr auto fields = std::tuple{
      field("to", &ChatPrivate::to, 1, social::identityMax),
      field("text", &ChatPrivate::text, 0, social::textBytesMax),
      field("bytes", &ChatPrivate::bytes, 0, social::bytesMax),
  };
};
template <>
struct Schema<ChatSetStatus> {
  static constexpr std::string_view name = "ChatSetStatus";
  static constexpr auto fields = std::tuple{
      field("status", &ChatSetStatus::status, 0, maxChatStatus),
      field("message", &ChatSetStatus::message, 0, social::textBytesMax),
  };
};
// Unlike the channel lists, an empty lookup is in range.
template <>
struct Schema<FriendLookup> {
  static constexpr std::string_view name = "FriendLookup";
  static constexpr auto fields = std::tuple{field("identities", &FriendLookup::identities, 0,
                                                  static_cast<std::int64_t>(maxFriendLookups))};
};
// The identity is required, but deviceKey may be empty: a restored session gets no new key, nor
// does one opened while the shared store could not be asked. The flag takes no range, so field()
// leaves its bounds at 0.
template <>
struct Schema<SessionOpened> {
  static constexpr std::string_view name = "SessionOpened";
  static constexpr auto fields = std::tuple{
      field("identity", &SessionOpened::identity, 1, social::identityMax),
      field("deviceKey", &SessionOpened::deviceKey, 0, social::identityMax * 2),
      field("restored", &SessionOpened::restored),
  };
};
template <>
struct Schema<ChatLine> {
  static constexpr std::string_view name = "ChatLine";
  static constexpr auto fields = std::tuple{
      field("sender", &ChatLine::sender, 1, social::identityMax),
      field("senderName", &ChatLine::senderName, 0, 64),
      field("text", &ChatLine::text, 0, social::textBytesMax),
  };
};
// The history range counts lines, not bytes. One line can hold 40 + 64 + 800 = 904 bytes of text,
// so 100 full lines exceed the default maxSentMessageBytes of 61440 although the count is in
// range.
template <>
struct Schema<ChatSubscribed> {
  static constexpr std::string_view name = "ChatSubscribed";
  static constexpr auto fields = std::tuple{
      field("channel", &ChatSubscribed::channel, 1, social::channelMax),
      field("history", &ChatSubscribed::history, 0, static_cast<std::int64_t>(maxChatHistory)),
  };
};
// The nested line has no bounds of its own here; the limits on its sender, name and text are in
// Schema<ChatLine>.
template <>
struct Schema<ChatMessage> {
  static constexpr std::string_view name = "ChatMessage";
  static constexpr auto fields = std::tuple{
      field("channel", &ChatMessage::channel, 1, social::channelMax),
      field("line", &ChatMessage::line),
  };
};
template <>
struct Schema<ChatPrivateMessage> {
  static constexpr std::string_view name = "ChatPrivateMessage";
  static constexpr auto fields = std::tuple{
      field("to", &ChatPrivateMessage::to, 1, social::identityMax),
      field("line", &ChatPrivateMessage::line),
      field("bytes", &ChatPrivateMessage::bytes, 0, social::bytesMax),
  };
};
// Status and message have the same bounds as in ChatSetStatus, so what a user may set can be
// passed on to others unchanged.
template <>
struct Schema<ChatStatusUpdate> {
  static constexpr std::string_view name = "ChatStatusUpdate";
  static constexpr auto fields = std::tuple{
      field("user", &ChatStatusUpdate::user, 1, social::identityMax),
      field("name", &ChatStatusUpdate::name, 0, 64),
      field("status", &ChatStatusUpdate::status, 0, maxChatStatus),
      field("message", &ChatStatusUpdate::message, 0, social::textBytesMax),
  };
};
// A reason longer than 256 is out of range, so refusal texts that quote user input must stay
// short.
template <>
struct Schema<ChatRefused> {
  static constexpr std::string_view name = "ChatRefused";
  static constexpr auto fields = std::tuple{field("reason", &ChatRefused::reason, 0, 256)};
};
// Only the identity must be present; nickname and room are empty for a friend who is offline or
// whose room is not shown.
template <>
struct Schema<FriendState> {
  static constexpr std::string_view name = "FriendState";
  static constexpr auto fields = std::tuple{
      field("identity", &FriendState::identity, 1, social::identityMax),
      field("nickname", &FriendState::nickname, 0, 64),
      field("online", &FriendState::online),
      field("room", &FriendState::room, 0, 64),
  };
};
// Has the same cap as FriendLookup, so one answer can hold a state for each of the 64 identities a
// request may name.
template <>
struct Schema<FriendStates> {
  static constexpr std::string_view name = "FriendStates";
  static constexpr auto fields = std::tuple{
      field("friends", &FriendStates::friends, 0, static_cast<std::int64_t>(maxFriendLookups))};
};

}  // namespace zorn::net::schema
