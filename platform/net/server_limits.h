#pragma once

#include <cstddef>
#include <cstdint>

namespace zorn::net {

// What one client, room or connection may cost the relay. Each limit either
// refuses the request with a reason, drops the excess or disconnects the
// client with a reason; none is silent.
struct ServerLimits {
  // Outside a room, a client that sends nothing but pings for this long is
  // disconnected. [Units: s]
  double idleTimeout = 300.0;
  // Connected clients that have not said hello yet; more are refused. A
  // reconnect storm holds about one round trip's worth of clients here.
  std::size_t maxPendingHellos = 1024;

  // Bytes received per client, sustained and burst. [Units: bytes/s, bytes]
  double bytesPerSecond = 128.0 * 1024;
  double byteBurst = 256.0 * 1024;
  // Bytes relayed out of one room (each copy counted), sustained and burst.
  // Past it streams are dropped and calls and events refused. [Units: bytes/s, bytes]
  double roomBytesPerSecond = 8.0 * 1024 * 1024;  // a full room of 32 streams about 3 MB/s
  double roomByteBurst = 8.0 * 1024 * 1024;
  // Lobby joins per client. [Units: 1/s, joins]
  double lobbyJoinsPerSecond = 1.0;
  double lobbyJoinBurst = 5.0;

  // Bytes sent to a peer and not yet taken by it. Past the first, streams to
  // it are dropped; past the second it is disconnected. [Units: bytes]
  std::size_t streamQueueBytes = 256 * 1024;
  std::size_t maxQueuedBytes = 4 * 1024 * 1024;

  // Buffered calls and instantiations replayed to each joiner. [Units: bytes]
  std::size_t maxBufferedBytesPerRoom = 1024 * 1024;
  std::size_t maxBufferedBytesPerSender = 256 * 1024;
  // Of the buffer, sent to one joiner per service tick (and only while its
  // queue is under streamQueueBytes); the rest follows on later ticks.
  // [Units: bytes]
  std::size_t replayBytesPerTick = 64 * 1024;

  // Custom properties, each encoded key and value counted. [Units: bytes]
  std::size_t maxKeyBytes = 64;
  std::size_t maxPropertyBytes = 1024;        // one value
  std::size_t maxPlayerPropertyBytes = 1024;  // all of one player's
  std::size_t maxRoomPropertyBytes = 16 * 1024;
  std::size_t maxLobbyPropertyBytes = 1024;  // a room's lobby-listed ones
  std::size_t maxLobbyPropertyKeys = 32;
  // Largest message the server sends; a reply that would not fit is refused
  // and a room list is cut to fit. Keep it under the transport's packet limit.
  std::size_t maxSentMessageBytes = 60 * 1024;

  // Actor numbers go up to this within a room, then the lowest free one is
  // reused. [Limit: 1..1000000]
  std::int32_t maxActorNumber = 1'000'000;

  // A room brought back after a restart (created with a former actor
  // number) lets its former players back in this long even when closed.
  // [Units: s]
  double rejoinWindow = 30.0;

  // Refusal lines logged per client within logWindow; the rest are counted and
  // summed up in one line. [Units: lines, s]
  std::size_t refusalLinesPerWindow = 5;
  double refusalLogWindow = 10.0;
};

}  // namespace zorn::net
