/*
 * Runs the UDP server and client transports against each other over loopback sockets and checks
 * delivery, order under loss, disconnect reasons, connection limits and the errors for bad
 * settings. The fixture holds one server and a list of clients. A round of its pumpUntil() polls
 * the ends that still exist, which adds to serverEvents or to the client's own list in
 * clientEvents, then tests a condition and waits briefly. Events stay in these lists until a test
 * recycles them, so counts cover everything since the start of the test or the last recycle. The
 * loss filter, the buffer pool and the address parsers are tested directly, without the fixture.
 */
#include <enet/enet.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/net/enet_host.h"
#include "tests/platform/net/udp_harness.h"

namespace zorn::net {
namespace {

using testing::bytesOf;
using testing::openClient;
using testing::openServer;
using testing::valueOf;
using Kind = TransportEvent::Kind;

// Works for server and client settings alike, as both have a loss member. One datagram in ten is
// dropped, in an order fixed by the seed, and the two ends take different seeds so that their
// drops don't line up.
template <typename Settings>
Settings lossy(std::uint64_t seed) {
  Settings settings;
  settings.loss.dropFraction = 0.1;
  settings.loss.seed = seed;
  return settings;
}

EnetServerSettings limited(std::size_t maxClients) {
  EnetServerSettings settings;
  settings.maxClients = maxClients;
  return settings;
}

// One server and any number of clients, all serviced from the test thread.
class UdpTransportTest : public ::testing::Test {
 protected:
  // Not called by the fixture itself: a test that wants no server leaves it out, and server stays
  // null.
  void start(EnetServerSettings settings = {}) { server = openServer(settings); }

  // Returns the index under which the client and its events are found. Both vectors grow together
  // and nothing is erased from them: a client that leaves is reset to null, so the indices of the
  // others hold.
  std::size_t addClient(EnetClientSettings settings = {}) {
    clients.push_back(openClient(server ? server->port() : deadPort, settings));
    clientEvents.emplace_back();
    return clients.size() - 1;
  }

  // Skips ends that a test has destroyed, so a test can go on pumping after it resets the server
  // or a client.
  void service() {
    if (server) server->poll(serverEvents);
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if (clients[i]) clients[i]->poll(clientEvents[i]);
    }
  }

  bool pumpUntil(const std::function<bool()>& done, int rounds = 3000) {
    return testing::pumpUntil([this] { service(); }, done,
                              [this] {
                                // Waits on the server's socket while there is a server, and
                                // otherwise on the first client's. With neither, the rounds pass
                                // without waiting.
                                if (server) {
                                  server->wait(1);
                                } else if (!clients.empty() && clients[0]) {
                                  clients[0]->wait(1);
                                }
                              },
                              rounds);
  }

  static std::size_t count(const std::vector<TransportEvent>& events, Kind kind) {
    return static_cast<std::size_t>(std::count_if(
        events.begin(), events.end(), [kind](const auto& e) { return e.kind == kind; }));
  }

  // Lists ids in the order of connecting, read from past events. Clients that have left are still
  // in it, so its size counts connections made and not those still open.
  std::vector<PeerId> connectedPeers() const {
    std::vector<PeerId> peers;
    for (const TransportEvent& e : serverEvents) {
      if (e.kind == Kind::Connected) peers.push_back(e.peer);
    }
    return peers;
  }

  // The pointer leads into the vector and is good only until the next poll or recycle changes it.
  // Null means no event of that kind.
  const TransportEvent* firstOf(const std::vector<TransportEvent>& events, Kind kind) const {
    for (const TransportEvent& e : events) {
      if (e.kind == kind) return &e;
    }
    return nullptr;
  }

  // Needs a server and no client that was reset, since it looks through each pointer. The server's
  // count is compared with the number of clients, so both ends have to agree.
  bool connectAll() {
    return pumpUntil([this] {
      return server->connectedCount() == clients.size() &&
             std::all_of(clients.begin(), clients.end(), [](auto& c) { return c->isConnected(); });
    });
  }

  // Used by addClient() when there is no server.
  std::uint16_t deadPort = 0;
  std::unique_ptr<EnetServerTransport> server;
  std::vector<std::unique_ptr<EnetClientTransport>> clients;
  std::vector<TransportEvent> serverEvents;
  std::vector<std::vector<TransportEvent>> clientEvents;
};

TEST_F(UdpTransportTest, DeliversBothChannelsBothWays) {
  start();
  addClient();
  ASSERT_TRUE(connectAll());
  ASSERT_EQ(connectedPeers().size(), 1u);
  const PeerId peer = connectedPeers()[0];
  EXPECT_NE(peer, 0u);
  // rfind with position 0 can match only at the start, so this tests a prefix. The client's port
  // is left out because the system chose it.
  EXPECT_EQ(server->peerAddress(peer).rfind("127.0.0.1:", 0), 0u);

  // Each channel and direction has its own number, so a message that came out on the wrong channel
  // or at the wrong end would be noticed.
  clients[0]->send(Channel::Reliable, bytesOf(7));
  clients[0]->send(Channel::Unreliable, bytesOf(8));
  server->send(peer, Channel::Reliable, bytesOf(9));
  server->send(peer, Channel::Unreliable, bytesOf(10));
  ASSERT_TRUE(pumpUntil([this] {
    return count(serverEvents, Kind::Received) == 2 && count(clientEvents[0], Kind::Received) == 2;
  }));
  for (const TransportEvent& e : serverEvents) {
    if (e.kind != Kind::Received) continue;
    EXPECT_EQ(e.peer, peer);
    EXPECT_EQ(valueOf(e.data), e.channel == Channel::Reliable ? 7u : 8u);
  }
  for (const TransportEvent& e : clientEvents[0]) {
    if (e.kind != Kind::Received) continue;
    // A client has only one other end, so its events carry peer 0.
    EXPECT_EQ(e.peer, 0u);
    EXPECT_EQ(valueOf(e.data), e.channel == Channel::Reliable ? 9u : 10u);
  }
}

// Handed-back buffers carry the next packets: every message arrives whole,
// whatever size the buffer it lands in had before.
TEST_F(UdpTransportTest, RecycledBuffersCarryLaterMessagesWhole) {
  start();
  addClient();
  ASSERT_TRUE(connectAll());
  // Read before the loop, because the first recycle takes the Connected event with it.
  const PeerId peer = connectedPeers()[0];
  // The sizes go up and down so that buffers must both grow and shrink: 17 bytes follow 3000 and
  // 0, and 300 follow 17. The empty message must still arrive as an event.
  const std::size_t sizes[] = {300, 4, 1, 3000, 0, 17, 300};
  for (std::size_t round = 0; round < std::size(sizes); ++round) {
    SCOPED_TRACE(round);
    std::vector<std::uint8_t> message(sizes[round]);
    // The round number shifts the bytes, so leftovers can't pass for the new message. Round 1
    // sends 1, 8, 15, 22 and round 2 sends the single byte 2.
    for (std::size_t i = 0; i < message.size(); ++i)
      message[i] = static_cast<std::uint8_t>(i * 7 + round);
    // Recycling empties both lists, so the counts below start from zero in each round, and it
    // gives the transports buffers to reuse.
    server->recycle(serverEvents);
    clients[0]->recycle(clientEvents[0]);
    EXPECT_TRUE(serverEvents.empty());
    // Three messages each way in one round, so that more than one buffer is in use at a time.
    for (int k = 0; k < 3; ++k) {
      clients[0]->send(Channel::Reliable, message);
      server->send(peer, Channel::Reliable, message);
    }
    ASSERT_TRUE(pumpUntil([this] {
      return count(serverEvents, Kind::Received) == 3 &&
             count(clientEvents[0], Kind::Received) == 3;
    }));
    for (const auto* events : {&serverEvents, &clientEvents[0]}) {
      for (const TransportEvent& e : *events) {
        if (e.kind == Kind::Received) {
          EXPECT_EQ(e.data, message);
        }
      }
    }
  }
}

// The simulated loss draws from the engine's seeded random, not a standard
// library's distribution: a seed drops these datagrams with any compiler.
TEST(UdpLossFilter, ASeedDropsTheseDatagramsOnEveryToolchainAndNoneWithoutLoss) {
  enet::LossFilter lossy(PacketLoss{0.3, 3});
  std::vector<int> dropped;
  for (int i = 0; i < 20; ++i)
    if (lossy.dropNext()) dropped.push_back(i);
  // The exact sequence is compared, not the rate: ten of these 20 draws drop, where a fraction of
  // 0.3 would give six on average.
  EXPECT_EQ(dropped, (std::vector<int>{1, 4, 5, 11, 12, 13, 14, 15, 16, 17}));
  EXPECT_EQ(lossy.dropped(), dropped.size());
  // The ends of the range are exact: 0.0 never drops a datagram and 1.0 drops each one.
  enet::LossFilter clean(PacketLoss{0.0, 3});
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(clean.dropNext());
  enet::LossFilter total(PacketLoss{1.0, 3});
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(total.dropNext());
}

TEST(UdpBufferPool, KeepsAtMostItsBoundOfSmallBuffers) {
  enet::BufferPool pool;
  // Ten more than the pool may hold. One is made too large below, which leaves nine more than the
  // bound, so the pool has to turn some away.
  std::vector<TransportEvent> events(enet::BufferPool::kMaxBuffers + 10);
  for (TransportEvent& e : events) e.data.resize(64);
  events[0].data.resize(enet::BufferPool::kMaxBufferBytes + 1);  // too large to keep
  pool.recycle(events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(pool.size(), enet::BufferPool::kMaxBuffers);

  std::uint8_t bytes[5] = {1, 2, 3, 4, 5};
  // Built by hand around a local array, so there is no ENet packet to destroy.
  ENetPacket packet{};
  packet.data = bytes;
  packet.dataLength = sizeof bytes;
  std::vector<std::uint8_t> data;
  // The data vector starts empty and gets a buffer from the pool, which then holds one fewer. The
  // pooled buffers came from 64 byte messages, so the result must be cut to exactly 5 bytes.
  pool.fill(data, packet);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(pool.size(), enet::BufferPool::kMaxBuffers - 1);
}

TEST_F(UdpTransportTest, SendsMadeWhileConnectingGoOutInOrder) {
  start();
  addClient();
  // Nothing has been pumped yet, so the handshake can't be complete and the sends below have to be
  // kept until it is.
  ASSERT_FALSE(clients[0]->isConnected());
  for (std::uint32_t i = 0; i < 20; ++i) clients[0]->send(Channel::Reliable, bytesOf(i));
  ASSERT_TRUE(pumpUntil([this] { return count(serverEvents, Kind::Received) == 20; }));
  std::uint32_t expected = 0;
  for (const TransportEvent& e : serverEvents) {
    // The list also holds the Connected event, so only received messages move the expected number
    // on, from 0 to 19.
    if (e.kind == Kind::Received) {
      EXPECT_EQ(valueOf(e.data), expected++);
    }
  }
}

TEST_F(UdpTransportTest, ReliableSurvivesLossInOrderWhileUnreliableIsThinnedButSequenced) {
  start(lossy<EnetServerSettings>(11));
  addClient(lossy<EnetClientSettings>(12));
  ASSERT_TRUE(connectAll());
  const PeerId peer = connectedPeers()[0];
  constexpr std::uint32_t kMessages = 300;
  // A few at a time, as a game sends, so unreliable packets travel alone.
  std::uint32_t sent = 0;
  // The condition also does the sending, which works because pumpUntil() calls it once a round.
  // Three numbers a round make 100 rounds for the 300 messages, and the remaining rounds leave
  // time for lost ones to be sent again.
  ASSERT_TRUE(pumpUntil(
      [&] {
        for (int burst = 0; burst < 3 && sent < kMessages; ++burst, ++sent) {
          clients[0]->send(Channel::Reliable, bytesOf(sent));
          clients[0]->send(Channel::Unreliable, bytesOf(sent));
          server->send(peer, Channel::Reliable, bytesOf(sent));
        }
        // Sends this round's messages now, so they don't wait to be joined by those of the next
        // round.
        clients[0]->flush();
        server->flush();
        std::size_t reliableAtServer = 0;
        for (const auto& e : serverEvents) {
          reliableAtServer += e.kind == Kind::Received && e.channel == Channel::Reliable;
        }
        // Unreliable messages at the server aren't waited for, since some never come. The server
        // sends only reliable ones, so the client's count needs no look at the channel.
        return sent == kMessages && reliableAtServer == kMessages &&
               count(clientEvents[0], Kind::Received) == kMessages;
      },
      20000))
      << "sent " << sent << " server got " << count(serverEvents, Kind::Received) << " client got "
      << count(clientEvents[0], Kind::Received);

  std::uint32_t nextReliable = 0;
  // Signed and starting at -1, so that message 0 passes the comparison. With an unsigned type the
  // start would wrap round to the largest value.
  std::int64_t lastUnreliable = -1;
  std::uint32_t unreliable = 0;
  for (const TransportEvent& e : serverEvents) {
    if (e.kind != Kind::Received) continue;
    if (e.channel == Channel::Reliable) {
      EXPECT_EQ(valueOf(e.data), nextReliable++);
    } else {
      // Gaps are allowed, but a number must be larger than the one before: a late or repeated
      // unreliable message may not be delivered.
      EXPECT_GT(static_cast<std::int64_t>(valueOf(e.data)), lastUnreliable);
      lastUnreliable = valueOf(e.data);
      ++unreliable;
    }
  }
  std::uint32_t next = 0;
  for (const TransportEvent& e : clientEvents[0]) {
    if (e.kind == Kind::Received) {
      EXPECT_EQ(valueOf(e.data), next++);
    }
  }
  // For all of them to arrive, about 100 rounds of datagrams would have to escape a one in ten
  // loss, a chance of roughly 0.00003.
  EXPECT_LT(unreliable, kMessages);
  // Shows that both ends really dropped datagrams, without which the order checks would prove
  // little.
  EXPECT_GT(server->stats().datagramsDropped, 0u);
  EXPECT_GT(clients[0]->stats().datagramsDropped, 0u);
}

// Says which end closes and with what text; the other end must read the same text.
struct ReasonCase {
  const char* name;
  bool serverCloses;
  std::string reason;
};

class UdpDisconnectReasonTest : public UdpTransportTest,
                                public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(UdpDisconnectReasonTest, OtherEndReadsTheReasonAfterEverythingSentBeforeIt) {
  const ReasonCase& c = GetParam();
  start();
  addClient();
  ASSERT_TRUE(connectAll());
  const PeerId peer = connectedPeers()[0];
  // Reliable traffic sent just before the close still arrives ahead of it.
  if (c.serverCloses) {
    // Nothing is pumped before the close, so the 50 messages may still be waiting when
    // disconnect() is called. It has to let them out first.
    for (std::uint32_t i = 0; i < 50; ++i) server->send(peer, Channel::Reliable, bytesOf(i));
    server->disconnect(peer, c.reason);
    // The closing end counts the connection as gone at once, before the other end has heard of it.
    EXPECT_FALSE(server->isConnected(peer));
    EXPECT_EQ(server->connectedCount(), 0u);
  } else {
    for (std::uint32_t i = 0; i < 50; ++i) clients[0]->send(Channel::Reliable, bytesOf(i));
    clients[0]->disconnect(c.reason);
    EXPECT_FALSE(clients[0]->isConnected());
  }
  // The reader is the end that didn't close: for a server close that is the client, and the
  // closer's list is the server's.
  auto& readerEvents = c.serverCloses ? clientEvents[0] : serverEvents;
  auto& closerEvents = c.serverCloses ? serverEvents : clientEvents[0];
  ASSERT_TRUE(pumpUntil([&] { return count(readerEvents, Kind::Disconnected) == 1; }));
  // A few more rounds, so a stray event for the closer would show.
  pumpUntil([] { return false; }, 20);
  EXPECT_EQ(count(readerEvents, Kind::Received), 50u);
  // The disconnect has to come last, after the 50 messages counted above.
  EXPECT_EQ(readerEvents.back().kind, Kind::Disconnected);
  EXPECT_EQ(readerEvents.back().reason, c.reason);
  EXPECT_EQ(readerEvents.back().peer, c.serverCloses ? 0u : peer);
  // An end that closes gets no event for it, so code that calls disconnect() must do its own
  // clean-up there.
  EXPECT_EQ(count(closerEvents, Kind::Disconnected), 0u);
  EXPECT_EQ(server->connectedCount(), 0u);
}

// Each direction is tried with a reason from the shared constants and with free text, and both
// must arrive word for word.
INSTANTIATE_TEST_SUITE_P(
    Reasons, UdpDisconnectReasonTest,
    ::testing::Values(ReasonCase{"ServerKnownCode", true, std::string(reasons::kServerFull)},
                      ReasonCase{"ServerFreeText", true,
                                 "malformed message: field 'code' out of range"},
                      ReasonCase{"ClientKnownCode", false, std::string(reasons::kClientLeft)},
                      ReasonCase{"ClientFreeText", false, "quit to the main menu"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(UdpTransportTest, LogsConnectionsWhenAsked) {
  engine::LogCapture log;
  EnetServerSettings settings;
  settings.logConnections = true;
  start(settings);
  addClient();
  ASSERT_TRUE(connectAll());
  const PeerId peer = connectedPeers()[0];
  clients[0]->disconnect("quit");
  ASSERT_TRUE(pumpUntil([this] { return count(serverEvents, Kind::Disconnected) == 1; }));
  // The expected text stops at the colon, because the client's port is chosen by the system.
  EXPECT_TRUE(log.contains(engine::LogLevel::Info,
                           fmt::format("Client connected: peer {} from 127.0.0.1:", peer)));
  // The number connected is the count after this client has left, so it is 0 here.
  EXPECT_TRUE(log.contains(engine::LogLevel::Info,
                           fmt::format("Client disconnected: peer {} (quit), 0 connected", peer)));
}

TEST_F(UdpTransportTest, PeerIdOfAGoneClientNeverReachesTheNextOne) {
  // With room for one client, the second can get in only after the first has left, which is when a
  // reused id would do harm.
  start(limited(1));
  addClient();
  ASSERT_TRUE(connectAll());
  const PeerId first = connectedPeers()[0];
  // Destroys the client without calling disconnect(). The server must still hear the usual reason
  // for leaving, and the empty slot stays at index 0.
  clients[0].reset();
  ASSERT_TRUE(pumpUntil([this] { return count(serverEvents, Kind::Disconnected) == 1; }));
  EXPECT_EQ(serverEvents.back().reason, reasons::kClientLeft);

  addClient();
  // Two connections are expected although only one is open, since the first client's event is
  // still in the list.
  ASSERT_TRUE(
      pumpUntil([this] { return clients[1]->isConnected() && connectedPeers().size() == 2; }));
  const PeerId second = connectedPeers().back();
  EXPECT_NE(second, first);
  EXPECT_FALSE(server->isConnected(first));
  // Both calls use the old id and must do nothing. The reliable channel keeps order, so if the 1
  // had reached the new client it would have come before the 2 and failed the value check.
  server->send(first, Channel::Reliable, bytesOf(1));
  server->disconnect(first, "stale");
  server->send(second, Channel::Reliable, bytesOf(2));
  ASSERT_TRUE(pumpUntil([this] { return count(clientEvents[1], Kind::Received) == 1; }));
  EXPECT_EQ(valueOf(firstOf(clientEvents[1], Kind::Received)->data), 2u);
  EXPECT_TRUE(clients[1]->isConnected());
  EXPECT_TRUE(server->isConnected(second));
}

TEST_F(UdpTransportTest, ConnectionOverTheLimitIsToldServerFull) {
  engine::LogCapture log;
  start(limited(2));
  addClient();
  addClient();
  ASSERT_TRUE(connectAll());
  // Added after the two slots are known to be taken, so it is certain which client is refused.
  addClient();
  ASSERT_TRUE(pumpUntil([this] { return count(clientEvents[2], Kind::Disconnected) == 1; }));
  EXPECT_EQ(firstOf(clientEvents[2], Kind::Disconnected)->reason, reasons::kServerFull);
  // The refused client leaves no trace in the server's events: neither a connect nor a disconnect
  // is reported for it.
  EXPECT_EQ(connectedPeers().size(), 2u);
  EXPECT_EQ(server->connectedCount(), 2u);
  EXPECT_EQ(count(serverEvents, Kind::Disconnected), 0u);
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "refused: server full"));
}

TEST_F(UdpTransportTest, DestroyingAClosingClientStillTellsTheServer) {
  start();
  addClient();
  addClient();
  ASSERT_TRUE(connectAll());
  // Both clients are destroyed straight after disconnect(), with no pumping between, so the
  // destructor has to finish what the close began.
  clients[0]->disconnect(std::string(reasons::kClientLeft));
  clients[0].reset();
  clients[1]->disconnect("quit to the main menu");
  clients[1].reset();
  // 500 rounds give the news of both departures roughly half a second to arrive.
  ASSERT_TRUE(pumpUntil([this] { return count(serverEvents, Kind::Disconnected) == 2; }, 500));
  for (const TransportEvent& e : serverEvents) {
    if (e.kind == Kind::Disconnected && e.reason != reasons::kClientLeft) {
      // Free text races the immediate close; either the text or the plain word.
      EXPECT_TRUE(e.reason == "quit to the main menu" || e.reason == "disconnected") << e.reason;
    }
  }
}

TEST_F(UdpTransportTest, ClientsLearnWhenTheServerShutsDown) {
  start();
  addClient();
  addClient();
  ASSERT_TRUE(connectAll());
  // From here on the pump skips the server and waits on the first client's socket.
  server.reset();
  ASSERT_TRUE(pumpUntil([this] {
    return count(clientEvents[0], Kind::Disconnected) == 1 &&
           count(clientEvents[1], Kind::Disconnected) == 1;
  }));
  EXPECT_EQ(firstOf(clientEvents[0], Kind::Disconnected)->reason, reasons::kServerShutdown);
  EXPECT_FALSE(clients[1]->isConnected());
}

TEST_F(UdpTransportTest, ConnectingToNothingFailsWithinTheTimeout) {
  {
    // Opens a server just to learn a port. Leaving the block closes it again, so nothing of ours
    // listens there when the client tries.
    auto closed = openServer();
    deadPort = closed->port();
  }
  EnetClientSettings quick;
  quick.timeoutMilliseconds = 300;
  // start() was not called, so this client goes to deadPort.
  addClient(quick);
  ASSERT_TRUE(pumpUntil([this] { return count(clientEvents[0], Kind::Disconnected) == 1; }, 3000));
  EXPECT_EQ(firstOf(clientEvents[0], Kind::Disconnected)->reason,
            std::string(reasons::kConnectFailed) + " 127.0.0.1:" + std::to_string(deadPort));
  // A failed attempt gives a Disconnected event with no Connected before it, so listeners can't
  // count on the two coming in pairs.
  EXPECT_EQ(count(clientEvents[0], Kind::Connected), 0u);
}

TEST_F(UdpTransportTest, ForeignEnetClientIsRefusedUnseen) {
  engine::LogCapture log;
  start();
  // A null address makes a host that only connects out. It has one peer and one channel.
  ENetHost* stranger = enet_host_create(nullptr, 1, 1, 0, 0);
  ASSERT_NE(stranger, nullptr);
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = server->port();
  // One channel and no connect data: some other program's ENet client.
  ASSERT_NE(enet_host_connect(stranger, &address, 1, 0), nullptr);
  bool refused = false;
  testing::pumpUntil(
      [&] {
        // The server is polled in the same round as the stranger, since both ends of the handshake
        // depend on this thread.
        service();
        ENetEvent event;
        // A timeout of 0 returns at once, and the loop takes the events that are ready. Blocking
        // here would stop the server from answering.
        while (enet_host_service(stranger, &event, 0) > 0) {
          if (event.type == ENET_EVENT_TYPE_DISCONNECT) refused = true;
        }
      },
      [&] { return refused; }, [this] { server->wait(1); });
  EXPECT_TRUE(refused);
  // Whoever reads the server's events never learns of the attempt; only the log tells of it.
  EXPECT_TRUE(serverEvents.empty());
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "refused: incompatible client"));
  // A plain ENet handle, so it has to be destroyed by hand.
  enet_host_destroy(stranger);
}

TEST(UdpOpen, BadSettingsGiveAClearError) {
  EXPECT_NE(EnetServerTransport::open(limited(0)).error.find("max clients"), std::string::npos);
  EnetServerSettings ipv6Bind;
  ipv6Bind.bindAddress = "::1";
  EXPECT_NE(EnetServerTransport::open(ipv6Bind).error.find("IPv6"), std::string::npos);
  // A name is refused before any lookup.
  for (const char* name : {"localhost", "127.example.com"}) {
    EnetServerSettings named;
    named.bindAddress = name;
    EXPECT_NE(EnetServerTransport::open(named).error.find("not a numeric IPv4 address"),
              std::string::npos)
        << name;
  }
  EnetClientSettings ipv6;
  ipv6.address = "[::1]:7000";
  EXPECT_NE(EnetClientTransport::open(ipv6).error.find("IPv6"), std::string::npos);
  // Stays open to the end of the test and so holds its port, which makes the second bind fail.
  auto busy = openServer();
  EnetServerSettings samePort;
  samePort.port = busy->port();
  auto second = EnetServerTransport::open(samePort);
  EXPECT_FALSE(second.transport);
  EXPECT_NE(second.error.find("cannot bind UDP 127.0.0.1:"), std::string::npos);
}

TEST(UdpFactory, MakesAConnectingTransportOrWarnsAndGivesNone) {
  engine::LogCapture log;
  auto server = openServer();
  auto factory = enetTransportFactory();
  std::unique_ptr<ClientTransport> client = factory("127.0.0.1:" + std::to_string(server->port()));
  ASSERT_NE(client, nullptr);
  // One list serves both ends, as the test looks only at whether the connection is made.
  std::vector<TransportEvent> events;
  testing::pumpUntil(
      [&] {
        server->poll(events);
        client->poll(events);
      },
      [&] { return client->isConnected(); }, [&] { server->wait(1); });
  EXPECT_TRUE(client->isConnected());
  // A bad address gives a null pointer and a warning, so callers of the factory have to check the
  // result.
  EXPECT_EQ(factory("no port here"), nullptr);
  EXPECT_TRUE(log.contains(
      engine::LogLevel::Warning,
      "UDP connection to no port here not started: 'no port here': expected host:port"));
}

// The host and port are compared only when ok is true, and errorPart is looked for only when it is
// false.
struct EndpointCase {
  std::string text;
  bool ok;
  std::string host;
  std::uint16_t port;
  std::string errorPart;
};

TEST(UdpEndpoint, ParsesHostAndPortAndNamesWhatIsWrong) {
  // 65535 is the highest port and 65536 the first refused. A number followed by letters, as in
  // 70x, is refused whole and not read as 70, and the short form 127.1 doesn't count as an
  // address.
  const std::vector<EndpointCase> cases = {
      {"127.0.0.1:7000", true, "127.0.0.1", 7000, ""},
      {"10.1.2.3:65535", true, "10.1.2.3", 65535, ""},
      // Names are refused, never resolved; a numeric-looking prefix is no address.
      {"localhost:7000", false, "", 0, "not a numeric IPv4 address"},
      {"127.example.com:7000", false, "", 0, "not a numeric IPv4 address"},
      {"127.0.0.1.example.com:7000", false, "", 0, "not a numeric IPv4 address"},
      {"127.1:7000", false, "", 0, "not a numeric IPv4 address"},
      {"[::1]:7000", false, "", 0, "IPv6"},
      {"::1", false, "", 0, "IPv6"},
      {"127.0.0.1", false, "", 0, "expected host:port"},
      {":7000", false, "", 0, "expected host:port"},
      {"127.0.0.1:0", false, "", 0, "port must be"},
      {"127.0.0.1:65536", false, "", 0, "port must be"},
      {"127.0.0.1:70x", false, "", 0, "port must be"},
      {"127.0.0.1:", false, "", 0, "port must be"},
  };
  for (const EndpointCase& c : cases) {
    Endpoint endpoint;
    std::string error;
    EXPECT_EQ(parseEndpoint(c.text, endpoint, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(endpoint.host, c.host) << c.text;
      EXPECT_EQ(endpoint.port, c.port) << c.text;
    } else {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.text << ": " << error;
    }
  }
  // Port 0 was refused above; it passes only when the caller asks for it, as a server does that
  // lets the system choose its port.
  Endpoint any;
  std::string error;
  EXPECT_TRUE(parseEndpoint("0.0.0.0:0", any, error, /*allowZeroPort=*/true));
}

TEST(UdpAddress, LoopbackIsParsedNotMatchedByPrefix) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"127.0.0.1", true},  {"127.255.0.9", true},      {"0.0.0.0", false},
      {"10.0.0.1", false},  {"127.example.com", false}, {"127.0.0.1.nip.io", false},
      {"localhost", false}, {"127.1", false},           {"", false},
  };
  for (const auto& [text, loopback] : cases) EXPECT_EQ(isLoopbackIpv4(text), loopback) << text;
}

}  // namespace
}  // namespace zorn::net
