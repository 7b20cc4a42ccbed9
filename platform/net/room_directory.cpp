/*
 * Keeps the latest rooms and counts of each relay in one process and merges them for readers. A
 * publish that differs from the relay's last one raises the revision, so a reader can compare
 * revisions before fetching lists again. One mutex guards it all, but each call locks on its own:
 * two reads in a row may straddle a publish.
 */
#include "platform/net/room_directory.h"

namespace zorn::net {

namespace {

// Compares position by position, so the same rooms in another order count as a change.
bool sameRooms(const std::vector<DirectoryRoom>& a, const std::vector<DirectoryRoom>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const RoomSummary& x = a[i].summary;
    const RoomSummary& y = b[i].summary;
    if (a[i].appVersion != b[i].appVersion || x.name != y.name || x.playerCount != y.playerCount ||
        x.maxPlayers != y.maxPlayers || x.isOpen != y.isOpen || x.hasPassword != y.hasPassword ||
        !(x.properties == y.properties))
      return false;
  }
  return true;
}

}  // namespace

void LocalRoomDirectory::publish(const std::string& relay, std::vector<DirectoryRoom> rooms,
                                 LobbyStats presence) {
  std::lock_guard lock(mutex_);
  Published& published = relays_[relay];
  if (sameRooms(published.rooms, rooms) && sameCounts(published.presence, presence)) return;
  published.rooms = std::move(rooms);
  published.presence = presence;
  ++revision_;
}

std::vector<RoomSummary> LocalRoomDirectory::rooms(std::string_view appVersion) const {
  std::lock_guard lock(mutex_);
  std::vector<RoomSummary> listed;
  // The map sorts by relay key; a name listed by two relays appears twice.
  for (const auto& [relay, published] : relays_) {
    for (const DirectoryRoom& room : published.rooms)
      if (room.appVersion == appVersion) listed.push_back(room.summary);
  }
  return listed;
}

LobbyStats LocalRoomDirectory::presence() const {
  std::lock_guard lock(mutex_);
  LobbyStats total;
  for (const auto& [relay, published] : relays_) addCounts(total, published.presence);
  return total;
}

std::uint64_t LocalRoomDirectory::revision() const {
  std::lock_guard lock(mutex_);
  return revision_;
}

}  // namespace zorn::net
