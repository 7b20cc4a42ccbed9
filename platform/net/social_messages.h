#pragma once

// Wire records of the relay's social services: device sessions, the chat
// (channels, private messages, status) and friend lookups. Every user is
// named by the identity the server issued its device, never by a nickname.

#include <cstdint>
#include <string>
#include <vector>

namespace zorn::net {

// [Units: UTF-8 characters] the longest chat text the server relays.
inline constexpr std::size_t maxChatCharacters = 200;
inline constexpr std::size_t maxChatChannels = 16;    // per request and per user
inline constexpr std::size_t maxChatHistory = 100;    // lines kept per channel
inline constexpr std::size_t maxChatBytes = 4096;     // of a binary private message
inline constexpr std::size_t maxFriendLookups = 64;   // identities per lookup
inline constexpr std::size_t maxIdentityLength = 40;  // bytes
inline constexpr std::int32_t maxChatStatus = 6;      // 0 Offline .. 6 Playing
inline constexpr std::int32_t chatStatusOffline = 0;
inline constexpr std::int32_t chatStatusInvisible = 1;
inline constexpr std::int32_t chatStatusOnline = 2;

// ---- client to server

// Opens the device's session: the key the server gave it before (empty for
// a new device). Identity-bound requests wait for the answer.
struct OpenSession {
  std::string deviceKey;
};
struct ChatSubscribe {
  std::vector<std::string> channels;
  std::int32_t historyLength = 0;  // past lines wanted per channel
};
struct ChatUnsubscribe {
  std::vector<std::string> channels;
};
struct ChatPublish {
  std::string channel;
  std::string text;
};
struct ChatPrivate {
  std::string to;  // the addressee's identity
  std::string text;
  // A binary message's payload (then the text may be empty); empty for text.
  std::vector<std::uint8_t> bytes;
};
struct ChatSetStatus {
  std::int32_t status = chatStatusOnline;
  std::string message;
};
struct FriendLookup {
  std::vector<std::string> identities;
};

// ---- server to client

// The device's identity; deviceKey is sent only when a new one was issued
// (the client keeps it to come back as the same user).
struct SessionOpened {
  std::string identity;
  std::string deviceKey;
  bool restored = false;  // the key was known: the identity is the former one
};
struct ChatLine {
  std::string sender;  // identity
  std::string senderName;
  std::string text;
};
struct ChatSubscribed {
  std::string channel;
  std::vector<ChatLine> history;  // oldest first
};
struct ChatMessage {
  std::string channel;
  ChatLine line;
};
struct ChatPrivateMessage {
  std::string to;  // identity; the sender's copy names the addressee
  ChatLine line;
  std::vector<std::uint8_t> bytes;  // a binary message's payload
};
struct ChatStatusUpdate {
  std::string user;  // identity
  std::string name;
  std::int32_t status = chatStatusOffline;
  std::string message;
};
struct ChatRefused {
  std::string reason;
};
struct FriendState {
  std::string identity;
  std::string nickname;  // empty when offline
  bool online = false;
  std::string room;  // empty unless in a room the friend lets others see
};
struct FriendStates {
  std::vector<FriendState> friends;  // in the order asked
};

}  // namespace zorn::net
