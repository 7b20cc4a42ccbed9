#pragma once

// The room directory: which rooms every relay lists and who is online. A
// relay publishes its own and reads everyone's, so relays that share one
// directory show one room list. The in-process directory serves one relay
// (the default) or several in one process; a shared store can stand behind
// the same interface.

#include <cstdint>
#include <map>
#include <mutex>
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

class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;
  // What one relay lists now, replacing all it published before.
  virtual void publish(const std::string& relay, std::vector<DirectoryRoom> rooms,
                       LobbyStats presence) = 0;
  // Every relay's rooms of one app version, by relay then in its order.
  virtual std::vector<RoomSummary> rooms(std::string_view appVersion) const = 0;
  // Every relay's counts added up.
  virtual LobbyStats presence() const = 0;
  // Changes whenever anything published changes.
  virtual std::uint64_t revision() const = 0;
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
