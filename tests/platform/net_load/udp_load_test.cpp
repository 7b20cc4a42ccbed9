// 32 rooms of 8 players on the relay server over UDP on 127.0.0.1, with 5 %
// of all datagrams dropped on arrival: every event, a reliable message, must
// reach every other player of its room once and in order, and every stream
// update that arrives must be newer than the last.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/net/client.h"
#include "platform/net/room_server.h"
#include "tests/platform/net/udp_harness.h"

namespace zorn::net {
namespace {

constexpr int kRooms = 32;
constexpr int kPlayersPerRoom = 8;
// With these values 256 clients, the server and the checks all share one thread, so a slow machine
// stretches every round of the loops below.
constexpr int kPlayers = kRooms * kPlayersPerRoom;
constexpr double kLoss = 0.05;
constexpr double kSetupSeconds = 10.0;
constexpr double kSendSeconds = 4.0;
constexpr double kDrainSeconds = 10.0;
constexpr double kEventsPerSecond = 20.0;
constexpr std::uint8_t kLoadEvent = 1;

std::string roomName(int room) {
  return "load-" + std::to_string(room);
}

// One player: sends numbered events and a numbered stream, and checks what the
// others of its room send.
struct LoadPlayer : ClientListener {
  int index = 0;
  std::unique_ptr<NetworkClient> client;
  // Declared after client, so it is destroyed first, while the client it came from still exists.
  ListenerSubscription subscription;
  bool ready = false;  // connected to the service
  std::int32_t eventsSent = 0;
  std::int32_t streamSent = 0;
  // By sender actor number.
  std::map<std::int32_t, std::int32_t> nextEvent;
  // Seeded by the first update seen rather than by 0, because streams may lose their opening
  // numbers.
  std::map<std::int32_t, std::int32_t> lastStream;
  std::uint64_t eventsReceived = 0;
  std::uint64_t streamsReceived = 0;
  std::uint64_t outOfOrder = 0;
  std::uint64_t staleStreams = 0;
  bool disconnected = false;

  // Integer division groups consecutive indexes: player 17 is in room 2, together with 16 to 23.
  int room() const { return index / kPlayersPerRoom; }

  void onConnectedToMaster() override { ready = true; }
  void onDisconnected(DisconnectCause, const std::string&) override { disconnected = true; }
  void onEvent(const EventData& event) override {
    if (event.code != kLoadEvent) return;
    ++eventsReceived;
    const std::int32_t seq = event.content.valueOr(-1);
    // A sender not seen before gets a fresh entry of 0, which is the number of its first event, so
    // losing event 0 is noticed too.
    std::int32_t& expected = nextEvent[event.senderActor];
    if (seq != expected) ++outOfOrder;
    // Follows the number just received, so one gap counts once: 0, 2, 3 gives one error at 2 and
    // none at 3. A repeat, as in 0, 1, 1, 2, also counts once.
    expected = seq + 1;
  }

  void readStream(NetworkStream& stream, const MessageInfo& info) {
    ++streamsReceived;
    const std::int32_t seq = stream.receiveNext().valueOr(-1);
    auto [last, first] = lastStream.try_emplace(info.senderActor, seq);
    if (!first) {
      // Gaps are allowed here because lost updates are not resent; an equal number is a duplicate
      // and counts as stale.
      if (seq <= last->second) ++staleStreams;
      last->second = seq;
    }
  }
};

TEST(UdpLoad, ThirtyTwoRoomsOfEightLoseAndReorderNoReliableMessageUnderFivePercentLoss) {
  engine::LogCapture log;  // join and leave lines of 256 clients
  engine::SystemClock clock;
  EnetServerSettings serverSettings;
  serverSettings.maxClients = kPlayers;
  serverSettings.loss = {kLoss, 1000};
  // Every player comes from 127.0.0.1, each its own handshake through the loss.
  serverSettings.maxPeersPerAddress = kPlayers;
  serverSettings.handshakeTimeoutMilliseconds = serverSettings.timeoutMilliseconds;
  auto transport = testing::openServer(serverSettings);
  ASSERT_TRUE(transport);
  RoomServer server(*transport, clock);

  std::vector<std::unique_ptr<LoadPlayer>> players;
  for (int i = 0; i < kPlayers; ++i) {
    auto& p = *players.emplace_back(std::make_unique<LoadPlayer>());
    p.index = i;
    EnetClientSettings udp;
    udp.loss = {kLoss, static_cast<std::uint64_t>(i + 1)};
    ClientSettings settings;
    settings.serverAddress = "127.0.0.1:" + std::to_string(transport->port());
    settings.nickname = "player" + std::to_string(i);
    p.client = std::make_unique<NetworkClient>(clock, enetTransportFactory(udp), settings);
    p.subscription = p.client->addListener(p);
    p.client->setInstantiateHandler([&p](auto& view, const InstantiateInfo&) {
      if (view.isMine()) {
        view.setSerializer([&p](NetworkStream& stream, const MessageInfo&) {
          stream.sendNext(Value(p.streamSent++));
        });
      } else {
        view.setSerializer(
            [&p](NetworkStream& stream, const MessageInfo& info) { p.readStream(stream, info); });
      }
    });
    ASSERT_TRUE(p.client->connect());
  }

  auto serviceAll = [&] {
    server.service();
    for (auto& p : players) p->client->service();
  };
  // Runs until done() or the deadline; every round waits at most 1 ms for traffic.
  auto runUntil = [&](double seconds, const std::function<bool()>& done) {
    const double deadline = clock.now() + seconds;
    while (clock.now() < deadline) {
      serviceAll();
      if (done()) return true;
      transport->wait(1);
    }
    return false;
  };
  auto all = [&](const std::function<bool(const LoadPlayer&)>& test) {
    return std::all_of(players.begin(), players.end(), [&](const auto& p) { return test(*p); });
  };

  ASSERT_TRUE(runUntil(kSetupSeconds, [&] { return all([](auto& p) { return p.ready; }); }));
  for (auto& p : players) {
    if (p->index % kPlayersPerRoom != 0) continue;
    RoomOptions options;
    options.name = roomName(p->room());
    options.maxPlayers = kPlayersPerRoom;
    ASSERT_TRUE(p->client->createRoom(options));
  }
  ASSERT_TRUE(runUntil(kSetupSeconds, [&] {
    return all([](auto& p) { return p.index % kPlayersPerRoom != 0 || p.client->inRoom(); });
  }));
  for (auto& p : players) {
    if (p->index % kPlayersPerRoom != 0) {
      ASSERT_TRUE(p->client->joinRoom(roomName(p->room())));
    }
  }
  // Everyone sees a full room and every player object before the first event,
  // so each event has its whole audience.
  ASSERT_TRUE(runUntil(kSetupSeconds, [&] {
    return all(
        [](auto& p) { return p.client->inRoom() && p.client->playerCount() == kPlayersPerRoom; });
  }));
  for (auto& p : players) ASSERT_NE(p->client->instantiate("Player", {0, 0, 0}, {1, 0, 0, 0}), 0);
  ASSERT_TRUE(runUntil(kSetupSeconds, [&] {
    return all(
        [](auto& p) { return p.client->viewCount() == static_cast<std::size_t>(kPlayersPerRoom); });
  }));

  const double sendStart = clock.now();
  runUntil(kSendSeconds, [&] {
    const double elapsed = clock.now() - sendStart;
    for (auto& p : players) {
      // The phase offset spreads the senders across each tick.
      while (p->eventsSent < (elapsed + (p->index % 10) * 0.001) * kEventsPerSecond) {
        p->client->raiseEvent(kLoadEvent, Value(p->eventsSent++));
      }
    }
    return false;
  });

  auto expectedFor = [&](const LoadPlayer& p) {
    std::uint64_t expected = 0;
    for (int j = p.room() * kPlayersPerRoom; j < (p.room() + 1) * kPlayersPerRoom; ++j) {
      if (j != p.index) expected += static_cast<std::uint64_t>(players[j]->eventsSent);
    }
    return expected;
  };
  const bool drained = runUntil(kDrainSeconds, [&] {
    return all([&](auto& p) { return p.eventsReceived == expectedFor(p); });
  });

  std::uint64_t sent = 0;
  std::uint64_t delivered = 0;
  std::uint64_t streams = 0;
  std::uint64_t streamsSent = 0;
  for (const auto& p : players) {
    EXPECT_EQ(p->outOfOrder, 0u) << "player " << p->index;
    EXPECT_EQ(p->staleStreams, 0u) << "player " << p->index;
    EXPECT_FALSE(p->disconnected) << "player " << p->index;
    EXPECT_EQ(p->eventsReceived, expectedFor(*p)) << "player " << p->index;
    sent += static_cast<std::uint64_t>(p->eventsSent);
    delivered += p->eventsReceived;
    streams += p->streamsReceived;
    streamsSent += static_cast<std::uint64_t>(p->streamSent) * (kPlayersPerRoom - 1);
  }
  EXPECT_TRUE(drained);
  EXPECT_GE(sent, static_cast<std::uint64_t>(kPlayers * kSendSeconds * kEventsPerSecond * 0.9));
  EXPECT_EQ(server.counters().clientsDropped, 0u);
  // Loss reaches the streams, which are never resent, and the transport saw it.
  EXPECT_LT(streams, streamsSent);
  EXPECT_GT(transport->stats().datagramsDropped, 0u);
  std::printf(
      "events sent %llu, delivered %llu (every one, in order); streams delivered %llu of %llu\n",
      static_cast<unsigned long long>(sent), static_cast<unsigned long long>(delivered),
      static_cast<unsigned long long>(streams), static_cast<unsigned long long>(streamsSent));
}

}  // namespace
}  // namespace zorn::net
