#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/enet_settings.h"
#include "platform/net/transport.h"

namespace zorn::net {

struct EnetClientSettings {
  std::string address;                     // "host:port" of the server, IPv4 or a host name
  std::size_t maxPacketBytes = 64 * 1024;  // [Units: bytes]
  // Most the server may have buffered here awaiting in-order delivery. [Units: bytes]
  std::size_t maxWaitingBytes = 4 * 1024 * 1024;
  // Gives up connecting, or drops a silent server, after this. [Limit: >= 200] [Units: ms]
  std::uint32_t timeoutMilliseconds = 10000;
  PacketLoss loss;
};

// The client end of the relay over UDP. open() starts connecting; a Connected
// event follows, or a Disconnected one with "could not connect". Sends made while
// still connecting are kept and go out, in order, once connected.
class EnetClientTransport final : public ClientTransport {
 public:
  struct OpenResult {
    std::unique_ptr<EnetClientTransport> transport;  // empty on failure
    std::string error;
  };
  static OpenResult open(const EnetClientSettings& settings);
  ~EnetClientTransport() override;
  EnetClientTransport(const EnetClientTransport&) = delete;
  EnetClientTransport& operator=(const EnetClientTransport&) = delete;

  void send(Channel channel, std::span<const std::uint8_t> data) override;
  // The server reads reason once everything sent before it has arrived; keep
  // polling for that to happen. No Disconnected event follows here. Destroying
  // the transport first still tells the server at once, though a reason that is
  // not one of those in enet_settings.h may then reach it only as "disconnected".
  void disconnect(const std::string& reason) override;
  bool isConnected() const override;
  // ENet's running estimate for the server's peer.
  double packetLoss() const override;
  void poll(std::vector<TransportEvent>& out) override;
  void recycle(std::vector<TransportEvent>& events) override;

  // Blocks up to milliseconds for traffic; what arrives is kept for poll().
  bool wait(std::uint32_t milliseconds);
  void flush();
  // Round-trip time ENet measures to the server. [Units: ms]
  std::uint32_t roundTripMilliseconds() const;
  TransportStats stats();

 private:
  struct Impl;
  explicit EnetClientTransport(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Makes a UDP client transport for each server address the relay client asks
// for, with these settings otherwise. Returns null, with a warning in the log,
// when the address is unusable.
std::function<std::unique_ptr<ClientTransport>(const std::string& address)> enetTransportFactory(
    EnetClientSettings settings = {});

}  // namespace zorn::net
