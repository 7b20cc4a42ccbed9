#pragma once

// The room directory shared by relays of several processes or hosts through
// Redis. Each relay keeps one hash under "zorn:server:<relay>" (region,
// address, load, its counts and its rooms per app version, in the wire
// encoding) with a time to live it refreshes while it runs, so a relay that
// dies drops out of every list when its key expires. A worker thread does
// all the store's talking for the lists; the relay's loop reads a snapshot
// and never waits on the store for a list. Join tickets are one short
// command each, with short timeouts, on a connection of their own; so is a
// device session looked up or told when a device opens one.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "platform/net/redis_connection.h"
#include "platform/net/room_directory.h"

namespace zorn::net {

struct RedisDirectorySettings {
  RedisEndpoint endpoint;
  std::string relay;    // this relay's name: unique among those sharing the store
  std::string region;   // only relays of one region list each other's rooms
  std::string address;  // where clients reach this relay, "IP:PORT"
  // [Units: s] [Limit: 1..300] a relay that stops refreshing drops out after this.
  double timeToLive = 10.0;
  // [Units: s] [Limit: > 0] how often the others' entries are read.
  double readInterval = 0.5;
  // [Units: s] [Limit: 1..600] how long an issued join ticket may wait to be shown.
  double ticketLifetime = 30.0;
  // [Units: s] [Limit: >= 1] a device session unused this long is forgotten by every relay.
  double sessionLifetime = 90.0 * 24 * 3600;
  RedisConnection::Timing timing;
};

class RedisRoomDirectory final : public RoomDirectory {
 public:
  explicit RedisRoomDirectory(RedisDirectorySettings settings);
  ~RedisRoomDirectory() override;
  RedisRoomDirectory(const RedisRoomDirectory&) = delete;
  RedisRoomDirectory& operator=(const RedisRoomDirectory&) = delete;

  void service() override;
  void publish(const std::string& relay, std::vector<DirectoryRoom> rooms,
               LobbyStats presence) override;
  std::vector<RoomSummary> rooms(std::string_view appVersion) const override;
  LobbyStats presence() const override;
  std::uint64_t revision() const override;
  std::vector<RemoteRoom> remoteRooms(std::string_view appVersion) const override;
  std::optional<DirectoryServer> lessLoadedServer() const override;
  std::optional<std::string> issueTicket(const JoinTicket& admits) override;
  bool redeemTicket(const std::string& ticket, const JoinTicket& expected) override;
  void publishUsers(std::vector<FriendState> users) override;
  std::optional<FriendState> remoteUser(const std::string& identity) const override;
  void forwardChat(const Message& line) override;
  std::vector<Message> takeForwardedChat() override;
  // redis_sessions.cpp
  bool sharesSessions() const override { return true; }
  std::optional<std::string> sharedIdentity(const std::string& keyDigest) override;
  void shareIdentity(const std::string& keyDigest, const std::string& identity) override;

 private:
  // One relay's entry as read back.
  struct Entry {
    DirectoryServer server;
    LobbyStats presence;
    std::map<std::string, std::vector<RoomSummary>, std::less<>> rooms;  // by app version
    std::map<std::string, FriendState, std::less<>> users;               // by identity
    std::string fingerprint;  // its fields as stored, to tell a change
  };

  void run();
  // The chat channel's listener, on a thread and a connection of its own.
  void listen();
  void takeHeard(const std::vector<RedisReply>& replies);
  bool writeOwn();  // false: the store was not reached
  void readOthers();
  void noteChange(RedisConnection& connection, const char* what);
  void report(engine::LogLevel level, std::string line);

  const RedisDirectorySettings settings_;
  RedisConnection lists_;    // the worker's
  RedisConnection tickets_;  // the relay loop's
  RedisConnection chat_;     // subscribed to the chat channel

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool ownChanged_ = true;
  std::vector<DirectoryRoom> ownRooms_;
  LobbyStats ownPresence_;
  std::vector<FriendState> ownUsers_;
  std::map<std::string, Entry, std::less<>> others_;  // by relay
  std::vector<std::string> outbox_;                   // chat lines to publish, as stored
  std::vector<Message> inbox_;                        // chat lines the others published
  std::uint64_t revision_ = 0;
  // Log lines of the worker threads, written on the relay's loop.
  std::vector<std::pair<engine::LogLevel, std::string>> reports_;
  std::thread worker_;
  std::thread listener_;
};

}  // namespace zorn::net
