/*
 * Load test that runs one server transport, a room relay on top of it and 256 client transports in
 * a single thread, with simulated loss on both ends. Clients connect and join a room, then send
 * numbered messages on a reliable and a stream schedule, then go on being polled until the
 * reliable traffic has drained. The sequence numbers, tracked per sender on each receiver, are
 * what reveal a gap, a repeat or a reordering. The relay keeps a reference to the server
 * transport, so the transport has to outlive it.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/clock.h"
#include "tests/platform/net/udp_harness.h"

namespace zorn::net {
namespace {

using Kind = TransportEvent::Kind;

constexpr int kRooms = 32;
constexpr int kClientsPerRoom = 8;
constexpr int kClients = kRooms * kClientsPerRoom;
constexpr double kLoss = 0.05;
constexpr double kSendSeconds = 4.0;
constexpr double kDrainSeconds = 10.0;
constexpr double kReliablePerSecond = 20.0;
constexpr double kStreamPerSecond = 10.0;

// Wire of the stand-in relay: [kind][room][sender:2][sequence:4].
enum : std::uint8_t { kJoin = 1, kJoined = 2, kData = 3 };

// Room is cut to 8 bits and sender to 16, so both have to fit: 32 rooms and 256 clients do. The
// multi-byte fields are in host byte order, which is enough because both ends run in this process.
std::vector<std::uint8_t> message(std::uint8_t kind, int room, int sender, std::uint32_t seq) {
  std::vector<std::uint8_t> bytes(8);
  bytes[0] = kind;
  bytes[1] = static_cast<std::uint8_t>(room);
  const auto from = static_cast<std::uint16_t>(sender);
  std::memcpy(&bytes[2], &from, 2);
  std::memcpy(&bytes[4], &seq, 4);
  return bytes;
}

struct Decoded {
  std::uint8_t kind = 0;
  int room = 0;
  int sender = 0;
  std::uint32_t seq = 0;
};

// The exact length check comes before any indexing, and out keeps its old content when it fails.
// The kind is not checked here.
bool decode(const std::vector<std::uint8_t>& bytes, Decoded& out) {
  if (bytes.size() != 8) return false;
  out.kind = bytes[0];
  out.room = bytes[1];
  std::uint16_t from = 0;
  std::memcpy(&from, &bytes[2], 2);
  out.sender = from;
  std::memcpy(&out.seq, &bytes[4], 4);
  return true;
}

// Forwards each message to every other member of the sender's room.
class StandInRelay {
 public:
  explicit StandInRelay(EnetServerTransport& transport) : transport_(transport), rooms_(kRooms) {}

  void service() {
    events_.clear();
    transport_.poll(events_);
    for (TransportEvent& event : events_) {
      if (event.kind != Kind::Received) continue;
      Decoded m;
      // The room came from one byte and cannot be negative, so the upper bound alone keeps the
      // rooms_ index valid.
      if (!decode(event.data, m) || m.room >= kRooms) {
        transport_.disconnect(event.peer, "malformed message");
        continue;
      }
      if (m.kind == kJoin) {
        // The member is added before the reply goes out, so a client that has seen kJoined is
        // already on the forwarding list. A repeated join would add it twice, which is why clients
        // guard theirs with joinSent.
        rooms_[m.room].push_back(event.peer);
        transport_.send(event.peer, Channel::Reliable, message(kJoined, m.room, m.sender, 0));
        continue;
      }
      // Anything that is not a join is forwarded as data, on the channel it came in on, so the
      // reliable and stream checks stay separate from end to end.
      for (PeerId member : rooms_[m.room]) {
        if (member != event.peer) transport_.send(member, event.channel, event.data);
      }
    }
  }

 private:
  EnetServerTransport& transport_;
  std::vector<std::vector<PeerId>> rooms_;
  std::vector<TransportEvent> events_;
};

struct LoadClient {
  std::unique_ptr<EnetClientTransport> transport;
  int room = 0;
  int index = 0;
  bool joinSent = false;
  bool joined = false;
  std::uint32_t reliableSent = 0;
  std::uint32_t streamSent = 0;
  // Per sender index: the next reliable sequence expected, and the last stream one.
  std::vector<std::uint32_t> nextReliable = std::vector<std::uint32_t>(kClients, 0);
  // Starts at -1 so that sequence 0 counts as newer; the signed 64-bit type also holds any 32-bit
  // sequence.
  std::vector<std::int64_t> lastStream = std::vector<std::int64_t>(kClients, -1);
  std::uint64_t reliableReceived = 0;
  std::uint64_t streamReceived = 0;
  std::uint64_t lostOrReordered = 0;
  std::uint64_t staleStreams = 0;
  std::uint64_t disconnects = 0;
  std::vector<TransportEvent> events;
};

TEST(UdpLoad, ThirtyTwoRoomsOfEightLoseAndReorderNoReliableMessageUnderFivePercentLoss) {
  EnetServerSettings serverSettings;
  serverSettings.maxClients = kClients;
  serverSettings.loss = {kLoss, 1000};
  auto server = testing::openServer(serverSettings);
  ASSERT_TRUE(server);
  StandInRelay relay(*server);

  std::vector<LoadClient> clients(kClients);
  for (int i = 0; i < kClients; ++i) {
    EnetClientSettings settings;
    // Clients take seeds 1 to 256 and the server 1000, so no two ends share one.
    settings.loss = {kLoss, static_cast<std::uint64_t>(i + 1)};
    clients[i].transport = testing::openClient(server->port(), settings);
    ASSERT_TRUE(clients[i].transport);
    clients[i].room = i / kClientsPerRoom;
    clients[i].index = i;
  }

  engine::SystemClock clock;
  auto serviceAll = [&](double now, bool sending, double sendStart) {
    relay.service();
    for (LoadClient& c : clients) {
      c.events.clear();
      c.transport->poll(c.events);
      for (const TransportEvent& event : c.events) {
        if (event.kind == Kind::Disconnected) ++c.disconnects;
        Decoded m;
        if (event.kind != Kind::Received || !decode(event.data, m)) continue;
        if (m.kind == kJoined) {
          c.joined = true;
          continue;
        }
        // A decoded sender can be as high as 65535, while the per-sender vectors have 256 entries.
        if (m.sender < 0 || m.sender >= kClients) continue;
        if (event.channel == Channel::Reliable) {
          ++c.reliableReceived;
          if (m.seq != c.nextReliable[m.sender]) ++c.lostOrReordered;
          // Resynchronises after a mismatch, so one gap counts once: if 5 is expected and 7
          // arrives, one error is counted and 8 is expected next.
          c.nextReliable[m.sender] = m.seq + 1;
        } else {
          ++c.streamReceived;
          // Gaps are allowed on the stream channel, but a sequence equal to or below the last one
          // is counted as stale.
          if (static_cast<std::int64_t>(m.seq) <= c.lastStream[m.sender]) ++c.staleStreams;
          c.lastStream[m.sender] = m.seq;
        }
      }
      if (!c.joinSent && c.transport->isConnected()) {
        c.transport->send(Channel::Reliable, message(kJoin, c.room, c.index, 0));
        c.joinSent = true;
      }
      if (!sending || !c.joined) continue;
      // The phase offset spreads the senders across the tick.
      const double elapsed = now - sendStart + (c.index % 10) * 0.001;
      // Sends whatever the schedule owes, so a slow round is caught up in the next. At 0.12
      // seconds the product is 2.4, and sequences 0, 1 and 2 have gone out.
      while (c.reliableSent < elapsed * kReliablePerSecond) {
        c.transport->send(Channel::Reliable, message(kData, c.room, c.index, c.reliableSent++));
      }
      while (c.streamSent < elapsed * kStreamPerSecond) {
        c.transport->send(Channel::Unreliable, message(kData, c.room, c.index, c.streamSent++));
      }
    }
  };

  // Everyone is in a room before the first data goes out, so every message has
  // its full audience.
  const double joinDeadline = clock.now() + 5.0;
  while (clock.now() < joinDeadline) {
    serviceAll(clock.now(), false, 0.0);
    if (server->connectedCount() == kClients &&
        std::all_of(clients.begin(), clients.end(), [](const LoadClient& c) { return c.joined; })) {
      break;
    }
    server->wait(1);
  }
  // The loop above also ends at its deadline, so success has to be checked again here.
  ASSERT_EQ(server->connectedCount(), static_cast<std::size_t>(kClients));
  ASSERT_TRUE(std::all_of(clients.begin(), clients.end(), [](auto& c) { return c.joined; }));

  const double sendStart = clock.now();
  while (clock.now() < sendStart + kSendSeconds) {
    serviceAll(clock.now(), true, sendStart);
    server->wait(1);
  }

  // Sums the reliable sends of the other seven in the room. Client 17 is in room 2, so it adds up
  // clients 16 to 23 without itself.
  auto expectedFor = [&](const LoadClient& c) {
    std::uint64_t expected = 0;
    for (int j = c.room * kClientsPerRoom; j < (c.room + 1) * kClientsPerRoom; ++j) {
      if (j != c.index) expected += clients[j].reliableSent;
    }
    return expected;
  };
  // Sending is off from here on, so the expected totals stand still while resends catch up.
  const double drainDeadline = clock.now() + kDrainSeconds;
  bool drained = false;
  while (!drained && clock.now() < drainDeadline) {
    serviceAll(clock.now(), false, sendStart);
    drained = std::all_of(clients.begin(), clients.end(), [&](const LoadClient& c) {
      return c.reliableReceived == expectedFor(c);
    });
    server->wait(1);
  }

  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  std::uint64_t expected = 0;
  std::uint64_t streamsSent = 0;
  std::uint64_t streamsReceived = 0;
  for (const LoadClient& c : clients) {
    EXPECT_EQ(c.lostOrReordered, 0u) << "client " << c.index;
    EXPECT_EQ(c.staleStreams, 0u) << "client " << c.index;
    EXPECT_EQ(c.disconnects, 0u) << "client " << c.index;
    EXPECT_EQ(c.reliableReceived, expectedFor(c)) << "client " << c.index;
    sent += c.reliableSent;
    received += c.reliableReceived;
    expected += expectedFor(c);
    streamsSent += c.streamSent * (kClientsPerRoom - 1);
    streamsReceived += c.streamReceived;
  }
  EXPECT_TRUE(drained);
  // Shows that the load was really produced: 256 clients * 4 s * 20 per second * 0.9 is 18432
  // messages.
  EXPECT_GE(sent, static_cast<std::uint64_t>(kClients * kSendSeconds * kReliablePerSecond * 0.9));
  // Loss reaches the streams, which are never resent.
  EXPECT_LT(streamsReceived, streamsSent);
  EXPECT_GT(server->stats().datagramsDropped, 0u);
  RecordProperty("reliable_sent", static_cast<int>(sent));
  RecordProperty("reliable_delivered", static_cast<int>(received));
  std::printf("reliable sent %llu delivered %llu of %llu; streams delivered %llu of %llu\n",
              static_cast<unsigned long long>(sent), static_cast<unsigned long long>(received),
              static_cast<unsigned long long>(expected),
              static_cast<unsigned long long>(streamsReceived),
              static_cast<unsigned long long>(streamsSent));
}

}  // namespace
}  // namespace zorn::net
