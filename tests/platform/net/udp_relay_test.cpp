// The relay server and its clients over real UDP sockets on 127.0.0.1: the
// path `zorn server` and a game client take.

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

// Turns the client's callbacks into plain state that a pumpUntil() condition can read. Nothing is
// ever reset: master stays true after a lost connection, so the restart test asks the client
// itself about its state instead.
struct Seen : ClientListener {
  bool master = false;
  bool joined = false;
  std::vector<std::string> entered;
  std::vector<std::string> left;
  std::vector<EventData> events;
  Hashtable playerChanges;
  DisconnectCause cause = DisconnectCause::None;
  std::string reason;

  void onConnectedToMaster() override { master = true; }
  void onJoinedRoom() override { joined = true; }
  void onPlayerEnteredRoom(const Player& p) override { entered.push_back(p.nickName); }
  void onPlayerLeftRoom(const Player& p) override { left.push_back(p.nickName); }
  void onEvent(const EventData& e) override { events.push_back(e); }
  void onPlayerPropertiesUpdate(const Player&, const Hashtable& changed) override {
    // Merges the changes of whichever player they belong to, so a key tells that a change arrived
    // but not whose it was.
    playerChanges.merge(changed);
  }
  void onDisconnected(DisconnectCause c, const std::string& r) override {
    cause = c;
    reason = r;
  }
};

// The order of the members matters. The subscription is declared last and so destroyed first,
// while the listener and the client it connects still exist.
struct UdpPlayer {
  std::unique_ptr<NetworkClient> client;
  Seen seen;
  ListenerSubscription subscription;
};

// One relay server and its players, serviced in turn from the test thread. Tests change something
// through one client and then pump until another client shows the effect.
class UdpRelayTest : public ::testing::Test {
 protected:
  void SetUp() override { open({}); }

  // Port 0 lets the system choose; the restart test passes the old port instead. A failed ASSERT
  // leaves only this function, so a test that calls it directly has to check transport again.
  void open(const ServerSettings& settings, std::uint16_t port = 0) {
    EnetServerSettings udp;
    udp.port = port;
    transport = testing::openServer(udp);
    ASSERT_TRUE(transport);
    // The relay works on top of *transport, so tests that take the server down reset server first
    // and transport second.
    server = std::make_unique<RoomServer>(*transport, clock, settings);
  }

  // The returned reference stays valid when more players are added, because the vector moves the
  // owning pointers and not the players.
  UdpPlayer& addPlayer(const std::string& nickname, bool reconnect = false) {
    auto& p = *players.emplace_back(std::make_unique<UdpPlayer>());
    ClientSettings settings;
    settings.reconnect.enabled = reconnect;
    settings.reconnect.giveUpAfter = 5.0;
    settings.serverAddress = "127.0.0.1:" + std::to_string(transport->port());
    settings.nickname = nickname;
    p.client = std::make_unique<NetworkClient>(clock, enetTransportFactory(), settings);
    // Subscribed before connect(), so that no callback of the connection can be missed.
    p.subscription = p.client->addListener(p.seen);
    EXPECT_TRUE(p.client->connect());
    return p;
  }

  // Needs both server and transport to exist. A round services the relay, then each player, and
  // waits on the relay's socket, where the players' messages arrive.
  bool pumpUntil(const std::function<bool()>& done, int rounds = 3000) {
    return testing::pumpUntil(
        [this] {
          server->service();
          for (auto& p : players) p->client->service();
        },
        done, [this] { transport->wait(1); }, rounds);
  }

  engine::LogCapture log;  // connection lines of the clients
  engine::SystemClock clock;
  std::unique_ptr<EnetServerTransport> transport;
  std::unique_ptr<RoomServer> server;
  // Destroyed first, followed by server, transport and clock, so the clients and the relay never
  // outlive the clock they were built with. The log capture goes last.
  std::vector<std::unique_ptr<UdpPlayer>> players;
};

TEST_F(UdpRelayTest, PlayersMeetAndSharePropertiesEventsCallsAndStreams) {
  UdpPlayer& host = addPlayer("host");
  UdpPlayer& guest = addPlayer("guest");
  // Both clients must have reached the master state before rooms can be created or joined.
  ASSERT_TRUE(pumpUntil([&] { return host.seen.master && guest.seen.master; }));
  RoomOptions options;
  options.name = "udp room";
  options.maxPlayers = 4;
  ASSERT_TRUE(host.client->createRoom(options));
  ASSERT_TRUE(pumpUntil([&] { return host.client->inRoom(); }));
  ASSERT_TRUE(guest.client->joinRoom("udp room"));
  // The guest can be in the room before the host has heard of it, so both sides are waited for.
  ASSERT_TRUE(pumpUntil([&] { return guest.client->inRoom() && !host.seen.entered.empty(); }));
  EXPECT_EQ(host.seen.entered, std::vector<std::string>{"guest"});
  EXPECT_TRUE(host.client->isMasterClient());
  const std::int32_t hostActor = host.client->localPlayer()->actorNumber;
  const std::int32_t guestActor = guest.client->localPlayer()->actorNumber;

  host.client->setLocalPlayerProperties({{"Kills", Value(3)}});
  // The event travels from guest to host, while the property, the call and the stream go from host
  // to guest.
  ASSERT_TRUE(guest.client->raiseEvent(7, Value(std::string("hello"))));
  const std::int32_t viewId = host.client->instantiate("Player", {1, 2, 3}, {1, 0, 0, 0});
  ASSERT_NE(viewId, 0);
  // The same kind of callback serves both directions: on the host's view it writes, on the guest's
  // copy below it reads.
  host.client->view(viewId)->setSerializer([](NetworkStream& stream, const MessageInfo&) {
    stream.sendNext(Value(Vector3{4, 5, 6}));
  });
  // The guest's copy must exist before a serializer and a method can be attached to it.
  ASSERT_TRUE(pumpUntil([&] { return guest.client->view(viewId) != nullptr; }));
  std::vector<Vector3> streamed;
  std::vector<std::int32_t> callers;
  auto* copy = guest.client->view(viewId);
  copy->setSerializer([&](NetworkStream& stream, const MessageInfo&) {
    // The fallback differs from the {4, 5, 6} sent, so a missing or mistyped value would fail the
    // comparison at the end.
    streamed.push_back(stream.receiveNext().valueOr(Vector3{0, 0, 0}));
  });
  // Registered before the host makes the call, so the call finds its handler. The caller is noted
  // only if the single argument is still a float.
  copy->addMethod("SyncDamage", [&](std::span<const Value> args, const MessageInfo& info) {
    if (args.size() == 1 && args[0].is<float>()) callers.push_back(info.senderActor);
  });
  ASSERT_TRUE(host.client->rpc(viewId, "SyncDamage", RpcTarget::Others, {Value(25.0f)}));

  // Two stream readings are required, which shows that the host keeps sending and didn't send just
  // once.
  ASSERT_TRUE(pumpUntil([&] {
    return !host.seen.events.empty() && guest.seen.playerChanges.contains("Kills") &&
           !callers.empty() && streamed.size() >= 2;
  }));
  EXPECT_EQ(host.seen.events[0].code, 7);
  EXPECT_EQ(host.seen.events[0].senderActor, guestActor);
  EXPECT_EQ(host.seen.events[0].content.valueOr(std::string()), "hello");
  EXPECT_EQ(guest.client->player(hostActor)->customProperties.get("Kills").valueOr(0), 3);
  // Comparing whole vectors also proves that the call ran once and not several times.
  EXPECT_EQ(callers, std::vector<std::int32_t>{hostActor});
  EXPECT_EQ(streamed.back(), (Vector3{4, 5, 6}));

  // The host quits: the guest takes over as master and the host's object goes.
  host.client->disconnect();
  ASSERT_TRUE(pumpUntil([&] { return !guest.seen.left.empty(); }));
  EXPECT_EQ(guest.seen.left, std::vector<std::string>{"host"});
  EXPECT_TRUE(guest.client->isMasterClient());
  EXPECT_EQ(guest.client->view(viewId), nullptr);
}

// The server process goes away and a new one takes its port: both players
// come back into the room under their numbers, and the stream flows again.
TEST_F(UdpRelayTest, PlayersComeBackIntoTheRoomAfterTheServerRestarts) {
  UdpPlayer& host = addPlayer("host", true);
  UdpPlayer& guest = addPlayer("guest", true);
  ASSERT_TRUE(pumpUntil([&] { return host.seen.master && guest.seen.master; }));
  RoomOptions options;
  options.name = "udp room";
  ASSERT_TRUE(host.client->createRoom(options));
  ASSERT_TRUE(pumpUntil([&] { return host.client->inRoom(); }));
  ASSERT_TRUE(guest.client->joinRoom("udp room"));
  ASSERT_TRUE(pumpUntil([&] { return guest.client->inRoom(); }));
  host.client->setLocalPlayerProperties({{"Kills", Value(3)}});
  const std::int32_t viewId = host.client->instantiate("Player", {1, 2, 3}, {1, 0, 0, 0});
  // Grows with each write, so a later reading can be told from an earlier one.
  int sent = 0;
  host.client->view(viewId)->setSerializer(
      [&](NetworkStream& stream, const MessageInfo&) { stream.sendNext(Value(++sent)); });
  ASSERT_TRUE(pumpUntil([&] { return guest.client->view(viewId) != nullptr; }));
  int lastRead = 0;
  guest.client->view(viewId)->setSerializer([&](NetworkStream& stream, const MessageInfo&) {
    lastRead = stream.receiveNext().valueOr(0);
  });
  // The stream has to flow before the restart, or the comparison at the end would have nothing to
  // start from.
  ASSERT_TRUE(pumpUntil([&] { return lastRead > 0; }));

  // Read now, since the transport is gone two lines later. The players' settings hold this port,
  // so the new server has to listen on it.
  const std::uint16_t port = transport->port();
  server.reset();
  transport.reset();
  open({}, port);
  ASSERT_TRUE(transport);
  // Without this wait the next condition could hold at once, before the host has noticed that the
  // server is gone.
  ASSERT_TRUE(pumpUntil([&] { return host.client->isReconnecting(); }));
  ASSERT_TRUE(pumpUntil(
      [&] { return !host.client->isReconnecting() && !guest.client->isReconnecting(); }, 5000));
  ASSERT_TRUE(host.client->inRoom());
  ASSERT_TRUE(guest.client->inRoom());
  // The new relay starts as a fresh object, so a single room means both players met again in the
  // same one.
  EXPECT_EQ(server->roomCount(), 1u);
  EXPECT_TRUE(host.client->isMasterClient());
  // The test sets Kills only once, before the restart, so the value has to have been carried over.
  EXPECT_EQ(guest.client->player(host.client->localPlayer()->actorNumber)
                ->customProperties.get("Kills")
                .valueOr(0),
            3);
  // The counter belongs to the test and runs on across the restart. A larger value therefore is a
  // new one, read through the serializers installed before it.
  const int before = lastRead;
  ASSERT_TRUE(pumpUntil([&] { return lastRead > before; }));
}

// One way for a client to misbehave: the bytes to send, how many times, and a part of the reason
// that both the client and the log must show.
struct UdpFaultCase {
  const char* name;
  bool greeted;  // says hello through the client library first
  std::vector<std::uint8_t> message;
  int copies;
  const char* reason;
};

class UdpFaultyClientTest : public UdpRelayTest,
                            public ::testing::WithParamInterface<UdpFaultCase> {
 protected:
  // A rate limit far below the flood, however ENet paces it while the new
  // connection's round-trip estimate settles.
  void SetUp() override {
    // Replaces the base SetUp, so the server is opened once, with these limits. The 2000 messages
    // of the flooding case are 20 times the burst of 100.
    ServerSettings settings;
    settings.messagesPerSecond = 50.0;
    settings.messageBurst = 100.0;
    open(settings);
  }
};

TEST_P(UdpFaultyClientTest, IsDroppedWithItsReasonWhileOthersCarryOn) {
  const UdpFaultCase& c = GetParam();
  UdpPlayer& player = addPlayer("player");
  ASSERT_TRUE(pumpUntil([&] { return player.seen.master; }));
  RoomOptions options;
  options.name = "still here";
  ASSERT_TRUE(player.client->createRoom(options));
  ASSERT_TRUE(pumpUntil([&] { return player.client->inRoom(); }));

  // The faulty end: a bare transport, or the one under a greeted client.
  std::unique_ptr<ClientTransport> bare;
  // Owns nothing: it points into bare or into the transport held by greeted, both of which live
  // until the test ends.
  ClientTransport* faulty = nullptr;
  std::unique_ptr<NetworkClient> greeted;
  if (c.greeted) {
    ClientSettings settings;
    settings.serverAddress = "127.0.0.1:" + std::to_string(transport->port());
    auto make = enetTransportFactory();
    // Wraps the usual factory to note the transport before handing it over, which gives the test a
    // way to send and read below the client.
    greeted = std::make_unique<NetworkClient>(
        clock,
        [make, &faulty](const std::string& address) {
          auto made = make(address);
          faulty = made.get();
          return made;
        },
        settings);
    ASSERT_TRUE(greeted->connect());
    // This client isn't in players, so the fixture doesn't service it. After this loop it isn't
    // serviced again, which leaves the transport's events to the test.
    ASSERT_TRUE(pumpUntil([&] {
      greeted->service();
      return greeted->isConnectedAndReady();
    }));
  } else {
    bare = testing::openClient(transport->port());
    faulty = bare.get();
  }
  std::vector<TransportEvent> events;
  ASSERT_TRUE(pumpUntil([&] {
    // A bare transport makes progress only when polled. The greeted one is connected already, so
    // the wait ends in its first round.
    if (!c.greeted) faulty->poll(events);
    return faulty->isConnected();
  }));
  for (int i = 0; i < c.copies; ++i) faulty->send(Channel::Reliable, c.message);
  // Read what reaches the faulty end underneath the client library.
  ASSERT_TRUE(pumpUntil([&] {
    // Events pile up across rounds, so replies sent before the drop may come first; the loop ends
    // when the disconnect is the latest event.
    faulty->poll(events);
    return !events.empty() && events.back().kind == TransportEvent::Kind::Disconnected;
  }));
  EXPECT_NE(events.back().reason.find(c.reason), std::string::npos) << events.back().reason;
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, c.reason));
  // Exactly one, so the well-behaved player wasn't dropped along with the faulty one.
  EXPECT_EQ(server->counters().clientsDropped, 1u);

  // The other player's room goes on.
  ASSERT_TRUE(player.client->setRoomProperties({{"round", Value(2)}}));
  // A newcomer who reads round as 2 shows that the relay still accepts clients, keeps the room and
  // takes changes from the player in it.
  UdpPlayer& late = addPlayer("late");
  ASSERT_TRUE(pumpUntil([&] { return late.seen.master; }));
  ASSERT_TRUE(late.client->joinRoom("still here"));
  ASSERT_TRUE(pumpUntil([&] { return late.client->inRoom(); }));
  EXPECT_EQ(late.client->currentRoom()->customProperties.get("round").valueOr(0), 2);
  EXPECT_TRUE(player.client->inRoom());
}

// The 20000 bytes of the oversized case fit the transport's default limit of 65536. The flooding
// case sends well-formed pings after a greeting, so only their number is at fault.
INSTANTIATE_TEST_SUITE_P(
    Faults, UdpFaultyClientTest,
    ::testing::Values(
        UdpFaultCase{"Malformed", false, {0xFF, 0x00, 0x13, 0x37}, 1, "malformed message"},
        UdpFaultCase{"Oversized", false, std::vector<std::uint8_t>(20000, 0x01), 1,
                     "message too large"},
        UdpFaultCase{"Flooding", true, encode(Ping{1}), 2000, "message rate exceeded"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(UdpRelayTest, ClientsHearWhenTheServerGoesAway) {
  UdpPlayer& player = addPlayer("player");
  ASSERT_TRUE(pumpUntil([&] { return player.seen.master; }));
  // The relay goes before the transport it uses, and the transport's end is what tells the client.
  server.reset();
  transport.reset();
  // The fixture's pumpUntil() can't be used here, as it would reach through the server and
  // transport pointers that were just reset.
  for (int i = 0; i < 2000 && player.client->isConnected(); ++i) player.client->service();
  EXPECT_FALSE(player.client->isConnected());
  EXPECT_EQ(player.seen.reason, reasons::kServerShutdown);
}

}  // namespace
}  // namespace zorn::net
