#pragma once

// The room directory: which rooms every relay lists and who is online. A
// relay publishes its own and reads everyone's, so relays that share one
// directory show one room list. The in-process directory serves one relay
// (the default) or several in one process; a shared store can stand behind
// the same interface.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/protocol.h"

namespace zorn::net {

// A room as the directory lists it: the app version it is for and its entry.
struct DirectoryRoom {
  std::string appVersion;
  RoomSummary summary;
};

// A relay that shares the directory, as the others see it.
struct DirectoryServer {
  std::string relay;
  std::string region;
  std::string address;    // where its clients connect: "IP:PORT"
  std::int32_t load = 0;  // clients connected to it
};

// A room another relay of the region holds.
struct RemoteRoom {
  DirectoryServer server;
  RoomSummary summary;
};

// What a one-time join ticket admits: one player to one relay, into the
// named room or (no name) to a random join or a new room there.
struct JoinTicket {
  std::string relay;
  std::string appVersion;
  std::string room;
  std::string nickname;
  std::string userId;
};

// Online counts of several relays added up, and compared.
inline void addCounts(LobbyStats& total, const LobbyStats& more) {
  total.rooms += more.rooms;
  total.players += more.players;
  total.playersInRooms += more.playersInRooms;
  total.playersInLobby += more.playersInLobby;
}
inline bool sameCounts(const LobbyStats& a, const LobbyStats& b) {
  return a.rooms == b.rooms && a.players == b.players && a.playersInRooms == b.playersInRooms &&
         a.playersInLobby == b.playersInLobby;
}

class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;
  // Called on the relay's loop each pass: reports what the store told.
  virtual void service() {}
  // What one relay lists now, replacing all it published before.
  virtual void publish(const std::string& relay, std::vector<DirectoryRoom> rooms,
                       LobbyStats presence) = 0;
  // Every relay's rooms of one app version, by relay then in its order.
  virtual std::vector<RoomSummary> rooms(std::string_view appVersion) const = 0;
  // Every relay's counts added up.
  virtual LobbyStats presence() const = 0;
  // Changes whenever anything published changes.
  virtual std::uint64_t revision() const = 0;

  // Rooms of other relays of this relay's region, with where they are;
  // none in one process.
  virtual std::vector<RemoteRoom> remoteRooms(std::string_view /*appVersion*/) const { return {}; }
  // The relay of the region with the fewest clients when it is not this one
  // and has fewer than this one.
  virtual std::optional<DirectoryServer> lessLoadedServer() const { return std::nullopt; }
  // A ticket for the player to show the relay it names; none when the
  // directory cannot issue one now.
  virtual std::optional<std::string> issueTicket(const JoinTicket& /*admits*/) {
    return std::nullopt;
  }
  // Whether this ticket was issued for exactly this and not shown before;
  // a ticket is used up by its first showing, whatever it admits.
  virtual bool redeemTicket(const std::string& /*ticket*/, const JoinTicket& /*expected*/) {
    return false;
  }

  // Users and chat across relays. Who is online here (identity, nickname,
  // the room others may see), replacing what was told before.
  virtual void publishUsers(std::vector<FriendState> /*users*/) {}
  // A user online on another relay; none: not known there.
  virtual std::optional<FriendState> remoteUser(const std::string& /*identity*/) const {
    return std::nullopt;
  }
  // Whether device sessions are shared: without, each relay keeps its own.
  virtual bool sharesSessions() const { return false; }
  // Device sessions every relay of the directory shares, by the hash of the
  // device key (hex). What the store holds for one; none when it could not
  // be asked (or nothing is shared), an empty identity when it is not known.
  virtual std::optional<std::string> sharedIdentity(const std::string& /*keyDigest*/) {
    return std::nullopt;
  }
  // Tells every relay a device's identity; an identity already held stays.
  virtual void shareIdentity(const std::string& /*keyDigest*/, const std::string& /*identity*/) {}
  // A channel's line (ChatMessage) or a private one (ChatPrivateMessage) for the other relays.
  virtual void forwardChat(const Message& /*line*/) {}
  // What the other relays forwarded since the last call, in order.
  virtual std::vector<Message> takeForwardedChat() { return {}; }
};

class LocalRoomDirectory final : public RoomDirectory {
 public:
  void publish(const std::string& relay, std::vector<DirectoryRoom> rooms,
               LobbyStats presence) override;
  std::vector<RoomSummary> rooms(std::string_view appVersion) const override;
  LobbyStats presence() const override;
  std::uint64_t revision() const override;

 private:
  struct Published {
    std::vector<DirectoryRoom> rooms;
    LobbyStats presence;
  };
  // Relays of one process may run on threads of their own.
  mutable std::mutex mutex_;
  std::map<std::string, Published, std::less<>> relays_;
  std::uint64_t revision_ = 0;
};

}  // namespace zorn::net
