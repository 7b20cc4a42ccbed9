#pragma once

// The three messages a room relays most (calls, streams, events) are checked
// in place and forwarded as the bytes they arrived in: no values are built and
// nothing is allocated per message. The check is at least as strict as
// decode(); whatever it refuses goes through decode(), which names the fault.

#include "platform/net/protocol.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zorn::net {

// A checked CallMethod; args is the argument list as it travels (count, values).
struct ScannedCall {
  std::int32_t viewId = 0;
  std::int32_t methodId = 0;  // as CallMethod::methodId
  std::string_view method;    // empty when methodId names it
  RpcTarget target = RpcTarget::All;
  std::int32_t targetActor = 0;
  std::span<const std::uint8_t> args;
};

// A checked StreamUpdate; values as they travel (count, values).
struct ScannedStream {
  std::int32_t viewId = 0;
  std::span<const std::uint8_t> values;
};

// A checked RaiseEvent; targetActors holds targetCount raw little-endian int32s.
struct ScannedEvent {
  std::uint8_t code = 0;
  EventReceivers receivers = EventReceivers::Others;
  std::size_t targetCount = 0;
  std::span<const std::uint8_t> targetActors;
  std::span<const std::uint8_t> content;  // one value
};

struct Scanned {
  enum class Kind : std::uint8_t { None, Call, Stream, Event };
  Kind kind = Kind::None;
  ScannedCall call;
  ScannedStream stream;
  ScannedEvent event;
};

// Reused between messages so a scan allocates nothing once warm.
class RelayScanner {
 public:
  // True when data is a well-formed CallMethod, StreamUpdate or RaiseEvent in
  // canonical form (shortest lengths, as encode() writes them). False for any
  // other message and for anything decode() might refuse.
  bool scan(std::span<const std::uint8_t> data, Scanned& out);

 private:
  std::vector<std::string_view> keys_;  // table keys seen, one stretch per open table
};

// The messages the server sends for a scanned one, as encode() would write them.
// methodId and method as the receiving connection is to read them (method_ids.h).
void writeMethodCalled(std::vector<std::uint8_t>& out, std::int32_t sender, std::int32_t serverTime,
                       const ScannedCall& call, std::int32_t methodId, std::string_view method);
// A whole update (base 0) carries the stream's values; a delta its encoded
// values instead (stream_delta.h).
void writeStreamData(std::vector<std::uint8_t>& out, std::int32_t serverTime,
                     const ScannedStream& stream, std::uint32_t serial = 0, std::uint8_t base = 0);
void writeEventRaised(std::vector<std::uint8_t>& out, std::int32_t sender,
                      const ScannedEvent& event);

}  // namespace zorn::net
