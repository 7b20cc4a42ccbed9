#pragma once

// Where a join goes when relays share a directory: into a room here, or to
// the relay that holds the room (or, for a random join, the least loaded
// relay of the region) with a one-time ticket the directory issued for
// exactly that player, relay and room.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/net/protocol.h"
#include "platform/net/room_directory.h"

namespace zorn::net {

// The answer to a join that is not served here; neither: serve it here.
struct JoinElsewhere {
  std::optional<JoinRedirect> redirect;
  ErrorCode code = ErrorCode::None;  // a refusal instead
  std::string problem;
};

// Whether a random join takes a room with these traits.
bool randomJoinTakes(const JoinRandom& join, const Hashtable& properties, std::uint8_t maxPlayers,
                     bool open, bool full, bool hasPassword);

// A named room this relay does not hold. `who`: the joiner, without relay and room.
JoinElsewhere joinElsewhere(RoomDirectory& directory, JoinTicket who, const std::string& room);

// A random join; `matchHere`: a room here takes it; `loadHere`: clients here.
JoinElsewhere randomJoinElsewhere(RoomDirectory& directory, JoinTicket who, const JoinRandom& join,
                                  bool matchHere, std::int32_t loadHere);

}  // namespace zorn::net
