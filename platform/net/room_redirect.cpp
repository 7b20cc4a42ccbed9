/*
 * Chooses between sending a join to another relay, refusing it, and leaving it to the caller,
 * which an empty JoinElsewhere means. Named and random joins both search the directory's remote
 * rooms, and each redirect passes through redirectTo(), which obtains its ticket first.
 */
#include "platform/net/room_redirect.h"

#include <algorithm>

namespace zorn::net {

namespace {

// Works on its own copy of the joiner, adding the relay and room that the ticket is bound to.
// Without a ticket the join is refused, not served here.
JoinElsewhere redirectTo(RoomDirectory& directory, JoinTicket who, const DirectoryServer& server,
                         Operation operation, const std::string& room) {
  who.relay = server.relay;
  who.room = room;
  std::optional<std::string> ticket = directory.issueTicket(who);
  if (!ticket) return {std::nullopt, ErrorCode::LimitReached, "the room directory is unreachable"};
  return {JoinRedirect{operation, room, server.address, *ticket}, ErrorCode::None, {}};
}

}  // namespace

bool randomJoinTakes(const JoinRandom& join, const Hashtable& properties, std::uint8_t maxPlayers,
                     bool open, bool full, bool hasPassword) {
  // A random join never lands in a private room.
  if (!open || full || hasPassword) return false;
  // Zero accepts any size; otherwise the size must match exactly, so a wish for 4 skips a room of
  // 8.
  if (join.maxPlayers != 0 && maxPlayers != join.maxPlayers) return false;
  // An empty filter matches every room.
  return std::all_of(join.filter.begin(), join.filter.end(), [&](const Hashtable::Entry& e) {
    return properties.get(e.first) == e.second;
  });
}

JoinElsewhere joinElsewhere(RoomDirectory& directory, JoinTicket who, const std::string& room) {
  for (const RemoteRoom& remote : directory.remoteRooms(who.appVersion)) {
    // The first remote room of this name settles the answer, even when that is a refusal.
    if (remote.summary.name != room) continue;
    // What the list shows is refused here; the rest (password, kicks) there.
    if (!remote.summary.isOpen) return {std::nullopt, ErrorCode::RoomClosed, "room closed"};
    if (remote.summary.playerCount >= remote.summary.maxPlayers)
      return {std::nullopt, ErrorCode::RoomFull, "room full"};
    return redirectTo(directory, std::move(who), remote.server, Operation::JoinRoom, room);
  }
  return {};
}

JoinElsewhere randomJoinElsewhere(RoomDirectory& directory, JoinTicket who, const JoinRandom& join,
                                  bool matchHere, std::int32_t loadHere) {
  const RemoteRoom* best = nullptr;
  // Held in a local because best points into it until the redirect is built.
  const std::vector<RemoteRoom> remotes = directory.remoteRooms(who.appVersion);
  for (const RemoteRoom& remote : remotes) {
    const RoomSummary& s = remote.summary;
    // Only the listed properties are known of another relay's room.
    if (!randomJoinTakes(join, s.properties, s.maxPlayers, s.isOpen, s.playerCount >= s.maxPlayers,
                         s.hasPassword))
      continue;
    // On equal load the earlier room stays.
    if (best == nullptr || remote.server.load < best->server.load) best = &remote;
  }
  // With a match here and 10 clients, a remote load of 9 wins but 10 does not; without a match
  // here, any load does.
  if (best != nullptr && (!matchHere || best->server.load < loadHere))
    return redirectTo(directory, std::move(who), best->server, Operation::JoinRoom,
                      best->summary.name);
  // A best left at this point means a room here matched and its relay is no busier.
  if (matchHere || best != nullptr || !join.createIfNone) return {};
  // Nothing to join anywhere: the new room goes to the least loaded relay.
  if (std::optional<DirectoryServer> server = directory.lessLoadedServer())
    return redirectTo(directory, std::move(who), *server, Operation::JoinRandom, {});
  return {};
}

}  // namespace zorn::net
