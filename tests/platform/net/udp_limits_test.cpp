// Limits of the UDP server transport that need real sockets: connection
// requests never finished, connections per address, bytes waiting for a
// peer, socket buffers. All traffic stays on 127.0.0.x and is bounded.

#include <enet/enet.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/net/enet_host.h"
#include "tests/platform/net/udp_harness.h"

namespace zorn::net {
namespace {

using testing::openClient;
using testing::openServer;

// Five times the cap of 8 per address and above the 16 client slots set in the test below, so a
// missing cap would show as a count over 8.
constexpr int kHalfOpenRequests = 40;

struct HostDeleter {
  void operator()(ENetHost* host) const { enet_host_destroy(host); }
};

// A host on 127.0.0.2 that sends connection requests and never answers the
// server's replies: each request stays half open on the server.
std::unique_ptr<ENetHost, HostDeleter> halfOpenFlood(std::uint16_t port) {
  ENetAddress bind{};
  enet_address_set_host_ip(&bind, "127.0.0.2");
  // One peer slot per request, as enet_host_connect returns null once a host has no free peer.
  std::unique_ptr<ENetHost, HostDeleter> host(
      enet_host_create(&bind, kHalfOpenRequests, enet::kChannelCount, 0, 0));
  EXPECT_NE(host, nullptr);
  if (!host) return host;
  ENetAddress server{};
  enet_address_set_host_ip(&server, "127.0.0.1");
  server.port = port;
  for (int i = 0; i < kHalfOpenRequests; ++i) {
    // This only queues the request. The magic goes along as connect data, without which the server
    // would refuse the request as coming from an incompatible client.
    enet_host_connect(host.get(), &server, enet::kChannelCount, enet::kTransportMagic);
  }
  // Sends the queued requests without reading anything back. Nothing services this host
  // afterwards, so the server's replies stay unanswered.
  enet_host_flush(host.get());
  return host;
}

TEST(UdpLimits, HalfOpenConnectionsAreCappedPerAddressAndTimedOut) {
  engine::LogCapture log;
  enet::Library library;
  EnetServerSettings settings;
  // The cap of 8 leaves at least 8 of the 16 slots free, whatever the flood does. The 300 ms
  // timeout is also the number looked for in the log line.
  settings.maxClients = 16;
  settings.maxPeersPerAddress = 8;
  settings.handshakeTimeoutMilliseconds = 300;
  auto server = openServer(settings);
  ASSERT_TRUE(server);
  auto flood = halfOpenFlood(server->port());
  std::vector<TransportEvent> events;
  // Events are handed straight back, since this test reads the server's state and not its events.
  auto serviceServer = [&] {
    server->poll(events);
    server->recycle(events);
  };
  auto wait = [&] { server->wait(1); };
  ASSERT_TRUE(testing::pumpUntil(
      serviceServer, [&] { return server->pendingHandshakes() > 0; }, wait, 1000));
  EXPECT_LE(server->pendingHandshakes(), 8u);

  // An honest player from another address still gets in while they hang.
  auto honest = openClient(server->port());
  std::vector<TransportEvent> clientEvents;
  ASSERT_TRUE(testing::pumpUntil(
      [&] {
        serviceServer();
        honest->poll(clientEvents);
      },
      [&] { return honest->isConnected(); }, wait, 2000));

  // The flood never completes a handshake, so the count can only fall to zero when the server
  // gives up on the requests.
  ASSERT_TRUE(testing::pumpUntil(
      serviceServer, [&] { return server->pendingHandshakes() == 0; }, wait, 2000));
  EXPECT_TRUE(
      log.contains("UDP handshakes not finished within 300 ms dropped (last from 127.0.0.2"));
  EXPECT_EQ(server->connectedCount(), 1u);
}

// A server and one client, serviced together from the test thread.
struct OneClient {
  // Declared before the client because the client needs its port. Members are destroyed in
  // reverse, so the client goes first.
  std::unique_ptr<EnetServerTransport> server;
  std::unique_ptr<EnetClientTransport> client;
  std::vector<TransportEvent> serverEvents;
  std::vector<TransportEvent> clientEvents;

  // With no server the client stays null. connect() checks both pointers and must come first,
  // because service() uses them unchecked.
  explicit OneClient(EnetClientSettings settings = {}) : server(openServer()) {
    if (server) client = openClient(server->port(), settings);
  }
  void service() {
    server->poll(serverEvents);
    client->poll(clientEvents);
  }
  bool pumpUntil(const std::function<bool()>& done, int rounds) {
    return testing::pumpUntil([this] { service(); }, done, [this] { server->wait(1); }, rounds);
  }
  // Waits for both ends, as one can see the connection complete a round before the other.
  bool connect() {
    return server && client &&
           pumpUntil([this] { return client->isConnected() && server->connectedCount() == 1; },
                     2000);
  }
  // Searches the events gathered so far, so it must run before serverEvents is recycled. 0 means
  // no client has connected yet.
  PeerId peer() const {
    for (const auto& e : serverEvents) {
      if (e.kind == TransportEvent::Kind::Connected) return e.peer;
    }
    return 0;
  }
};

TEST(UdpLimits, BytesWaitingForAPeerAreCountedUntilItHasThem) {
  OneClient link;
  ASSERT_TRUE(link.connect());
  const PeerId peer = link.peer();
  ASSERT_NE(peer, 0u);
  const std::vector<std::uint8_t> block(10000, 7);
  // No service() runs between these sends and the check, so all 10 x 10000 bytes are still
  // waiting.
  for (int i = 0; i < 10; ++i) link.server->send(peer, Channel::Reliable, block);
  EXPECT_EQ(link.server->queuedBytes(peer), 100000u);
  std::size_t received = 0;
  ASSERT_TRUE(link.pumpUntil(
      [&] {
        for (const auto& e : link.clientEvents)
          received += e.kind == TransportEvent::Kind::Received;
        // Recycling empties the vector, so the next round doesn't count the same events again; the
        // total is kept in received.
        link.client->recycle(link.clientEvents);
        return received == 10 && link.server->queuedBytes(peer) == 0;
      },
      3000));
  EXPECT_EQ(link.server->queuedBytes(peer + 1), 0u);  // an unknown id
}

TEST(UdpLimits, APacketOverTheLimitClosesItsSenderWithAReason) {
  engine::LogCapture log;
  EnetClientSettings big;
  // Raises only the client's own limit, to 262144 bytes, so that the 100000 byte packet leaves and
  // the server is the end that refuses it.
  big.maxPacketBytes = 256 * 1024;
  OneClient link(big);  // the server takes 64 KiB packets
  ASSERT_TRUE(link.connect());
  link.client->send(Channel::Reliable, std::vector<std::uint8_t>(100000, 1));
  const std::string reason = "message too large (100000 bytes, limit 65536)";
  auto said = [&](const std::vector<TransportEvent>& events) {
    return std::any_of(events.begin(), events.end(), [&](const TransportEvent& e) {
      return e.kind == TransportEvent::Kind::Disconnected && e.reason == reason;
    });
  };
  ASSERT_TRUE(
      link.pumpUntil([&] { return said(link.serverEvents) && said(link.clientEvents); }, 3000));
  EXPECT_EQ(link.server->connectedCount(), 0u);
  EXPECT_TRUE(log.contains(reason));
}

TEST(UdpLimits, ASocketBufferTheSystemWillNotGrantIsLogged) {
  engine::LogCapture log;
  EnetServerSettings settings;
  // 1 GiB, far more than a system is expected to grant. The server must still open, with at least
  // 262144 bytes, and log the shortfall.
  settings.socketBufferBytes = std::size_t{1} << 30;
  auto server = openServer(settings);
  ASSERT_TRUE(server);
  EXPECT_GE(server->receiveBufferBytes(), 256u * 1024);
  EXPECT_TRUE(log.contains("UDP receive buffer is"));
}

}  // namespace
}  // namespace zorn::net
