#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zorn::net {

// Identifies one connected client on the server side of a transport.
using PeerId = std::uint32_t;

enum class Channel : std::uint8_t {
  Reliable = 0,    // ordered, never lost: calls, events, properties
  Unreliable = 1,  // sequenced: stale packets dropped, may be lost: streams
};

struct TransportEvent {
  enum class Kind : std::uint8_t { Connected, Disconnected, Received };
  Kind kind = Kind::Received;
  PeerId peer = 0;  // on a client transport always 0 (the server)
  Channel channel = Channel::Reliable;
  std::vector<std::uint8_t> data;
  std::string reason;  // why a Disconnected happened
};

// The server end: many peers. Never blocks; poll() drains what has arrived.
class ServerTransport {
 public:
  virtual ~ServerTransport() = default;
  virtual void send(PeerId peer, Channel channel, std::span<const std::uint8_t> data) = 0;
  virtual void disconnect(PeerId peer, const std::string& reason) = 0;
  virtual void poll(std::vector<TransportEvent>& out) = 0;
  // Takes back handled events; a transport may keep their buffers for the
  // next packets. Leaves events empty.
  virtual void recycle(std::vector<TransportEvent>& events) { events.clear(); }
  // Bytes sent to peer that it has not taken yet; 0 for an unknown peer.
  virtual std::size_t queuedBytes(PeerId /*peer*/) const { return 0; }
};

// The client end: one connection to the server.
class ClientTransport {
 public:
  virtual ~ClientTransport() = default;
  virtual void send(Channel channel, std::span<const std::uint8_t> data) = 0;
  virtual void disconnect(const std::string& reason) = 0;
  virtual bool isConnected() const = 0;
  virtual void poll(std::vector<TransportEvent>& out) = 0;
  // The share of packets lost on the way, as far as this transport can tell
  // (0 when it cannot). [Limit: 0..1]
  virtual double packetLoss() const { return 0.0; }
  // As ServerTransport::recycle.
  virtual void recycle(std::vector<TransportEvent>& events) { events.clear(); }
};

}  // namespace zorn::net
