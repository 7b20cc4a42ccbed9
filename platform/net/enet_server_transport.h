#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/enet_settings.h"
#include "platform/net/transport.h"

namespace zorn::net {

struct EnetServerSettings {
  std::string bindAddress = "127.0.0.1";
  std::uint16_t port = 0;        // 0: the system picks a free port, read it back with port()
  std::size_t maxClients = 256;  // [Limit: 1..4000] more are refused with "server full"
  // Largest packet a peer may send or be sent. [Units: bytes]
  std::size_t maxPacketBytes = 64 * 1024;
  // Most a peer may have buffered awaiting in-order delivery. [Units: bytes]
  std::size_t maxWaitingBytes = 1024 * 1024;
  // A silent peer is dropped with "timed out" after this. [Limit: >= 1000] [Units: ms]
  std::uint32_t timeoutMilliseconds = 10000;
  // Connections from one IPv4 address, finished or not; more are ignored.
  std::size_t maxPeersPerAddress = 32;
  // A connection whose handshake is not finished by then is dropped when its
  // address has others under way or free slots run short. [Units: ms]
  std::uint32_t handshakeTimeoutMilliseconds = 2000;
  // Socket receive and send buffers; 0 sizes them for maxClients (4 KiB each,
  // at least 256 KiB). The system may grant less; receiveBufferBytes() says.
  // [Units: bytes]
  std::size_t socketBufferBytes = 0;
  PacketLoss loss;
  // Writes "Client connected" / "Client disconnected" lines to the engine log.
  bool logConnections = false;
};

// The server end of the relay over UDP. Single-threaded: one thread calls every
// member. Peer ids carry a generation, so an id of a peer that has gone never
// matches a newer connection; sends and disconnects to such an id do nothing.
class EnetServerTransport final : public ServerTransport {
 public:
  struct OpenResult {
    std::unique_ptr<EnetServerTransport> transport;  // empty on failure
    std::string error;
  };
  static OpenResult open(const EnetServerSettings& settings);
  // Tells every connected peer "server shutting down".
  ~EnetServerTransport() override;
  EnetServerTransport(const EnetServerTransport&) = delete;
  EnetServerTransport& operator=(const EnetServerTransport&) = delete;

  void send(PeerId peer, Channel channel, std::span<const std::uint8_t> data) override;
  // The peer reads reason once everything sent before it has arrived. The id is
  // gone at once: no event for it follows, as the caller already knows.
  void disconnect(PeerId peer, const std::string& reason) override;
  // Appends what has arrived since the last poll to out and sends what is queued.
  void poll(std::vector<TransportEvent>& out) override;
  void recycle(std::vector<TransportEvent>& events) override;

  // Blocks up to milliseconds for traffic; what arrives is kept for poll().
  // Returns true when something arrived.
  bool wait(std::uint32_t milliseconds);
  // Sends what is queued without waiting for a poll.
  void flush();

  std::uint16_t port() const;
  std::size_t connectedCount() const;
  bool isConnected(PeerId peer) const;
  // "ip:port" of a connected peer, empty for an unknown id.
  std::string peerAddress(PeerId peer) const;
  // Round-trip time ENet measures for a connected peer. [Units: ms]
  std::uint32_t roundTripMilliseconds(PeerId peer) const;
  // Bytes sent to a peer that it has not acknowledged (reliable) or that are
  // not yet on the wire (unreliable).
  std::size_t queuedBytes(PeerId peer) const override;
  // Connections still in their handshake.
  std::size_t pendingHandshakes() const;
  // The socket's receive buffer as the system granted it. [Units: bytes]
  std::size_t receiveBufferBytes() const;
  TransportStats stats();

 private:
  struct Impl;
  explicit EnetServerTransport(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zorn::net
