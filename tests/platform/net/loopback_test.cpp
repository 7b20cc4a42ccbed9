/*
 * Checks the simulated network on a fake clock: latency, resends on the reliable channel, drops on
 * the unreliable one, repeatable seeds, and how connections end. Payloads are four-byte counters,
 * so a test can compare the numbers that arrived, in order, with those it sent. Link holds one
 * server end and one client end, and its run moves the clock and polls both. Events pile up in two
 * vectors that are not cleared between runs, so indexes and sizes count from the start of the
 * test.
 */
#include "platform/net/loopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace zorn::net {
namespace {

// Copies the number in the machine's own byte order; numberOf reads it back in the same process,
// so the order cancels out.
std::vector<std::uint8_t> number(std::uint32_t n) {
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &n, 4);
  return bytes;
}

std::uint32_t numberOf(const TransportEvent& e) {
  std::uint32_t n = 0;
  // Reads four bytes without looking at the size, so the event must carry a payload made by
  // number. received filters out the connect and disconnect events first.
  std::memcpy(&n, e.data.data(), 4);
  return n;
}

struct Link {
  // Members are built in declaration order: the network needs the clock, and both ends need the
  // network.
  engine::FakeClock clock;
  LoopbackNetwork network;
  std::unique_ptr<ServerTransport> server;
  std::unique_ptr<ClientTransport> client;
  std::vector<TransportEvent> atServer;
  std::vector<TransportEvent> atClient;

  explicit Link(LinkConditions conditions, std::uint64_t seed = 7)
      : network(clock, conditions, seed), server(network.listen()), client(network.connect()) {}

  // Moves in 5 ms steps, server polled before client. The sum of doubles may add a step, so
  // run(0.04) takes eight or nine; the latency test keeps 10 ms clear of its deadline on both
  // sides.
  void run(double seconds) {
    for (double t = 0; t < seconds; t += 0.005) {
      clock.advance(0.005);
      server->poll(atServer);
      client->poll(atClient);
    }
  }
  std::vector<std::uint32_t> received(const std::vector<TransportEvent>& events,
                                      Channel channel) const {
    std::vector<std::uint32_t> out;
    for (const auto& e : events) {
      if (e.kind == TransportEvent::Kind::Received && e.channel == channel)
        out.push_back(numberOf(e));
    }
    return out;
  }
};

TEST(Loopback, ConnectionAndDataWaitForTheLatency) {
  // One-way latency in seconds, jitter in seconds, and loss as a fraction.
  Link link({0.05, 0.0, 0.0});
  link.run(0.04);
  EXPECT_TRUE(link.atServer.empty());
  EXPECT_FALSE(link.client->isConnected());
  link.run(0.02);
  ASSERT_EQ(link.atServer.size(), 1u);
  EXPECT_EQ(link.atServer[0].kind, TransportEvent::Kind::Connected);
  EXPECT_TRUE(link.client->isConnected());

  link.client->send(Channel::Reliable, number(42));
  link.run(0.04);
  // Still only the Connected event: the number has been under way for about 40 of its 50 ms.
  EXPECT_EQ(link.atServer.size(), 1u);
  link.run(0.02);
  EXPECT_EQ(link.received(link.atServer, Channel::Reliable), std::vector<std::uint32_t>{42});
}

TEST(Loopback, ReliableChannelLosesNothingAndKeepsOrderUnderLossAndJitter) {
  Link link({0.03, 0.02, 0.2});
  link.run(0.2);
  // The server learns the peer's id from the Connected event; at throws if the connection has not
  // come through yet.
  PeerId peer = link.atServer.at(0).peer;
  for (std::uint32_t i = 0; i < 500; ++i) {
    link.client->send(Channel::Reliable, number(i));
    link.server->send(peer, Channel::Reliable, number(i));
    // Time moves only after numbers 0, 10, 20 and so on, so sends go out ten at a time while
    // earlier ones are still under way.
    if (i % 10 == 0) link.run(0.01);
  }
  // Leaves time for the last resends before the whole lists are compared.
  link.run(2.0);
  std::vector<std::uint32_t> expected(500);
  for (std::uint32_t i = 0; i < 500; ++i) expected[i] = i;
  EXPECT_EQ(link.received(link.atServer, Channel::Reliable), expected);
  EXPECT_EQ(link.received(link.atClient, Channel::Reliable), expected);
  // Shows that the link did lose packets; otherwise the order checks would prove little.
  EXPECT_GT(link.network.stats().packetsResent, 0u);
}

TEST(Loopback, UnreliableChannelDropsLostAndStalePackets) {
  Link link({0.03, 0.03, 0.1});
  link.run(0.2);
  for (std::uint32_t i = 0; i < 500; ++i) {
    link.client->send(Channel::Unreliable, number(i));
    link.run(0.005);
  }
  link.run(1.0);
  auto got = link.received(link.atServer, Channel::Unreliable);
  EXPECT_LT(got.size(), 500u);
  // About half arrive (240 to 275 over seeds 1 to 19): a tenth is lost, and
  // 30 ms of jitter at 5 ms apart overtakes much of the rest.
  EXPECT_GT(got.size(), 200u);
  // Gaps are fine, but a number that comes after a later one must have been dropped, so the list
  // rises strictly.
  for (std::size_t i = 1; i < got.size(); ++i) EXPECT_LT(got[i - 1], got[i]);
  auto stats = link.network.stats();
  EXPECT_GT(stats.packetsLost, 0u);
  EXPECT_GT(stats.packetsStale, 0u);
}

TEST(Loopback, SameSeedSameDeliveries) {
  // Builds a new Link per call, so the seed is the only thing that differs between runs.
  auto deliveries = [](std::uint64_t seed) {
    Link link({0.02, 0.04, 0.3}, seed);
    link.run(0.1);
    for (std::uint32_t i = 0; i < 200; ++i) {
      link.client->send(Channel::Unreliable, number(i));
      link.run(0.005);
    }
    link.run(0.5);
    return link.received(link.atServer, Channel::Unreliable);
  };
  EXPECT_EQ(deliveries(3), deliveries(3));
  EXPECT_NE(deliveries(3), deliveries(4));
}

// The losses draw from the engine's seeded random, not a standard library's
// distribution: a seed loses these packets with any compiler.
TEST(Loopback, ASeedLosesThesePacketsOnEveryToolchain) {
  // With no jitter nothing is overtaken, so a missing number here means a lost packet.
  Link link({0.02, 0.0, 0.3}, 3);
  link.run(0.1);
  for (std::uint32_t i = 0; i < 20; ++i) {
    link.client->send(Channel::Unreliable, number(i));
    link.run(0.005);
  }
  link.run(0.5);
  const std::vector<std::uint32_t> got = link.received(link.atServer, Channel::Unreliable);
  std::vector<std::uint32_t> lost;
  for (std::uint32_t i = 0; i < 20; ++i)
    if (std::find(got.begin(), got.end(), i) == got.end()) lost.push_back(i);
  EXPECT_EQ(lost, (std::vector<std::uint32_t>{2, 3, 4, 6, 9, 12, 14, 16, 19}));
}

TEST(Loopback, DisconnectsCarryTheirReasonBothWays) {
  Link link({0.01, 0.0, 0.0});
  link.run(0.05);
  PeerId peer = link.atServer.at(0).peer;
  link.server->send(peer, Channel::Reliable, number(1));
  link.server->disconnect(peer, "message rate exceeded");
  link.run(0.05);
  // Data sent before the disconnect still arrives first.
  ASSERT_EQ(link.atClient.size(), 3u);
  // Index 0 is left over from connecting.
  EXPECT_EQ(link.atClient[1].kind, TransportEvent::Kind::Received);
  EXPECT_EQ(link.atClient[2].kind, TransportEvent::Kind::Disconnected);
  EXPECT_EQ(link.atClient[2].reason, "message rate exceeded");
  EXPECT_FALSE(link.client->isConnected());

  // The server's three events are the two connections and this client's goodbye; the disconnect it
  // made itself adds none. Nothing polls second, yet its reason still arrives.
  auto second = link.network.connect();
  link.run(0.05);
  second->disconnect("bye");
  link.run(0.05);
  ASSERT_EQ(link.atServer.size(), 3u);
  EXPECT_EQ(link.atServer[2].kind, TransportEvent::Kind::Disconnected);
  EXPECT_EQ(link.atServer[2].reason, "bye");
}

TEST(Loopback, ConnectingWithoutAServerFails) {
  engine::FakeClock clock;
  LoopbackNetwork network(clock);
  auto client = network.connect();
  std::vector<TransportEvent> events;
  // The clock has not moved: the failure is ready at the first poll, and connect still hands back
  // a client to poll.
  client->poll(events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TransportEvent::Kind::Disconnected);
  EXPECT_EQ(events[0].reason, "no server listening");
  auto server = network.listen();
  EXPECT_NE(server, nullptr);
  // A network takes one server at a time, so a second listen gives null while the first is held.
  EXPECT_EQ(network.listen(), nullptr);
}

}  // namespace
}  // namespace zorn::net
