// Clients in a room come back after the relay is killed and started again on
// the same loopback network: the master brings the room back, everyone keeps
// its actor number, its player's properties and its objects.

#include "tests/platform/net/net_harness.h"
#include "tests/platform/net/protocol_samples.h"

#include <gtest/gtest.h>

namespace zorn::net {
namespace {

using testing::RawClient;
using testing::Recorder;

struct Comeback : Recorder {
  int reconnecting = 0;
  int reconnected = 0;
  void onReconnecting(const std::string&) override { ++reconnecting; }
  void onReconnected() override { ++reconnected; }
};

struct Member {
  std::unique_ptr<NetworkClient> client;
  Comeback seen;
  ListenerSubscription subscription;
  int transportsMade = 0;
  NetworkClient* operator->() { return client.get(); }
};

// A relay that can be killed (its transport closes every link) and started
// again, and clients that reconnect.
class RelayRestart : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  void start() {
    transport = network.listen();
    ASSERT_TRUE(transport);
    server = std::make_unique<RoomServer>(*transport, clock, ServerSettings{});
  }
  void kill() {
    server.reset();
    transport.reset();
  }

  Member& add(const std::string& nickname) {
    auto& m = *members.emplace_back(std::make_unique<Member>());
    ClientSettings settings;
    settings.nickname = nickname;
    settings.reconnect.enabled = true;
    settings.reconnect.giveUpAfter = 10.0;
    settings.reconnect.masterGrace = 2.0;
    m.client = std::make_unique<NetworkClient>(
        clock,
        [this, &m](const std::string&) {
          ++m.transportsMade;
          return network.connect();
        },
        settings);
    m.subscription = m.client->addListener(m.seen);
    m.client->connect();
    run(0.3);
    return m;
  }

  Member& inRoom(const std::string& nickname) {
    Member& m = add(nickname);
    if (members.size() == 1) {
      RoomOptions options;
      options.name = "r";
      options.properties.set("mode", Value(std::string("TDM")));
      m->createRoom(options);
    } else {
      m->joinRoom("r");
    }
    run(0.3);
    EXPECT_TRUE(m->inRoom());
    return m;
  }

  void run(double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) {
      clock.advance(1.0 / 60.0);
      if (server) server->service();
      for (auto& m : members) m->client->service();
    }
  }

  engine::LogCapture log;
  engine::FakeClock clock;
  LoopbackNetwork network{clock, LinkConditions{0.01, 0.0, 0.0}};
  std::unique_ptr<ServerTransport> transport;
  std::unique_ptr<RoomServer> server;
  std::vector<std::unique_ptr<Member>> members;
};

TEST_F(RelayRestart, EveryoneComesBackWithTheRoomTheirPropertiesAndObjects) {
  Member& a = inRoom("a");
  Member& b = inRoom("b");
  a->setLocalPlayerProperties(Hashtable{{"Team", Value(std::string("Delta"))}});
  b->setLocalPlayerProperties(Hashtable{{"Team", Value(std::string("Recon"))}});
  const std::int32_t aPlayer = a->instantiate("Player", Vector3{1.0f, 0.0f, 0.0f}, {});
  const std::int32_t bPlayer = b->instantiate("Player", Vector3{2.0f, 0.0f, 0.0f}, {});
  const std::int32_t crate = a->instantiateRoomObject("Crate", Vector3{0.0f}, {});
  // A match under way is closed to newcomers, not to its own players coming back.
  a->setRoomOpen(false);
  run(0.3);
  ASSERT_NE(b->view(aPlayer), nullptr);

  kill();
  run(1.0);
  for (Member* m : {&a, &b}) {
    EXPECT_TRUE((*m)->isReconnecting());
    EXPECT_TRUE((*m)->inRoom()) << "the room stays while the client comes back";
    EXPECT_EQ(m->seen.reconnecting, 1);
  }
  // Play goes on meanwhile: writes are kept and go out once back.
  a->setRoomProperties(Hashtable{{"Team1Score", Value(std::int32_t{4})}});
  b->setLocalPlayerProperties(Hashtable{{"Kills", Value(std::int32_t{3})}});

  start();
  run(3.0);
  for (Member* m : {&a, &b}) {
    EXPECT_FALSE((*m)->isReconnecting());
    EXPECT_EQ(m->seen.reconnected, 1);
    EXPECT_FALSE(m->seen.saw("left")) << "a rejoin is no new room for the game";
  }
  EXPECT_EQ(a->localPlayer()->actorNumber, 1);
  EXPECT_EQ(b->localPlayer()->actorNumber, 2);
  EXPECT_TRUE(a->isMasterClient());
  EXPECT_EQ(b->currentRoom()->customProperties.get("Team1Score"), Value(std::int32_t{4}));
  EXPECT_EQ(a->player(2)->customProperties.get("Kills"), Value(std::int32_t{3}));
  EXPECT_NE(b->view(aPlayer), nullptr);
  EXPECT_NE(b->view(crate), nullptr);
  EXPECT_NE(a->view(bPlayer), nullptr);
  EXPECT_FALSE(log.contains("reuses view id")) << "kept copies are no second object";

  EXPECT_FALSE(b->currentRoom()->isOpen);
  // A newcomer after the restart finds all of it on the server.
  a->setRoomOpen(true);
  run(0.2);
  Member& c = inRoom("c");
  EXPECT_EQ(c->localPlayer()->actorNumber, 3);
  EXPECT_EQ(c->currentRoom()->customProperties.get("mode"), Value(std::string("TDM")));
  EXPECT_EQ(c->player(1)->customProperties.get("Team"), Value(std::string("Delta")));
  EXPECT_EQ(c->player(2)->customProperties.get("Kills"), Value(std::int32_t{3}));
  for (std::int32_t id : {aPlayer, bPlayer, crate}) EXPECT_NE(c->view(id), nullptr) << id;
  EXPECT_EQ(c->view(bPlayer)->ownerActor(), 2);
}

TEST_F(RelayRestart, WithoutTheMasterAnotherBringsTheRoomBackAfterTheGrace) {
  Member& a = inRoom("a");
  Member& b = inRoom("b");
  Member& c = inRoom("c");
  const std::int32_t aPlayer = a->instantiate("Player", Vector3{0.0f}, {});
  run(0.3);
  kill();
  members.erase(members.begin());  // the master does not come back
  start();
  run(1.5);
  EXPECT_TRUE(b->isReconnecting()) << "the master is given its grace first";
  run(3.0);
  ASSERT_FALSE(b->isReconnecting());
  ASSERT_FALSE(c->isReconnecting());
  EXPECT_TRUE(b->isMasterClient());
  EXPECT_EQ(b->currentRoom()->customProperties.get("mode"), Value(std::string("TDM")));
  EXPECT_EQ(c->player(2)->isMasterClient, true);
  EXPECT_EQ(c->player(1), nullptr);
  EXPECT_EQ(c->view(aPlayer), nullptr) << "the absent master's objects go with it";
  EXPECT_TRUE(c.seen.saw("leave a"));
}

TEST_F(RelayRestart, GivesUpAfterItsLimitWithBoundedAttempts) {
  Member& a = inRoom("a");
  kill();
  run(9.5);
  EXPECT_TRUE(a->isReconnecting());
  EXPECT_FALSE(a.seen.saw("disconnected"));
  run(1.0);
  EXPECT_FALSE(a->isReconnecting());
  EXPECT_FALSE(a->inRoom());
  EXPECT_TRUE(a.seen.saw("left"));
  EXPECT_EQ(a.seen.cause, DisconnectCause::ConnectionLost);
  EXPECT_NE(a.seen.reason.find("could not get back into room"), std::string::npos) << a.seen.reason;
  // Delays of 0.5, 1, 2, 4, 4 ... s, each up to half shorter, over 10 s: a
  // handful of tries, not one a frame.
  EXPECT_LE(a.transportsMade, 1 + 8);
  EXPECT_GE(a.transportsMade, 1 + 4);
}

// The clients of a restarted server knock over a window, not all at once,
// each on its own schedule that replays from its identity.
TEST(ReconnectBackoff, DelaysDoubleUpToTheLimitAndSpreadAcrossClients) {
  ReconnectSettings settings;
  ReconnectBackoff one(settings, ReconnectBackoff::seedOf("player-1"));
  double previousLongest = 0.0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const double longest = std::min(settings.firstDelay * (1 << attempt), settings.maxDelay);
    const double delay = one.next();
    EXPECT_LE(delay, longest) << attempt;
    EXPECT_GE(delay, longest * (1.0 - settings.spread)) << attempt;
    EXPECT_GE(longest, previousLongest);
    previousLongest = longest;
  }
  ReconnectBackoff again(settings, ReconnectBackoff::seedOf("player-1"));
  ReconnectBackoff replay(settings, ReconnectBackoff::seedOf("player-1"));
  EXPECT_EQ(again.next(), replay.next());

  // A storm of 1,000: no tenth of the first attempt's window takes a fifth of them.
  std::vector<int> slots(10, 0);
  const double from = settings.firstDelay * (1.0 - settings.spread);
  const double width = settings.firstDelay - from;
  for (int client = 0; client < 1000; ++client) {
    ReconnectBackoff backoff(settings,
                             ReconnectBackoff::seedOf("player-" + std::to_string(client)));
    const double delay = backoff.next();
    ++slots[std::min(9, static_cast<int>((delay - from) / width * 10.0))];
  }
  for (int slot = 0; slot < 10; ++slot) EXPECT_LT(slots[slot], 200) << slot;
}

TEST_F(RelayRestart, ALostConnectionWithoutReconnectLeavesTheRoomAsBefore) {
  Member& a = inRoom("a");
  a->settings().reconnect.enabled = false;
  kill();
  run(0.5);
  EXPECT_FALSE(a->inRoom());
  EXPECT_TRUE(a.seen.saw("left"));
  EXPECT_EQ(a.seen.reconnecting, 0);
}

// A claimed number is granted only where it changes no one's rights.
TEST(RejoinClaim, TheServerGrantsAFormerActorNumberOnlyAboveTheMasterAndFree) {
  struct Case {
    const char* name;
    std::int32_t claim;
    bool granted;
  };
  const Case cases[] = {
      {"free, above the master", 7, true},
      {"taken", 2, false},
      {"below the master", 1, false},
      {"none asked", 0, true},
  };
  for (const Case& c : cases) {
    testing::Harness h;
    // Master 2: the room was brought back by its actor 2.
    RawClient& master = testing::rawHello(h, "m");
    master.send(CreateRoom{testing::named("r"), 2});
    h.run(0.1);
    const auto* joined = master.last<JoinedRoom>();
    ASSERT_NE(joined, nullptr) << c.name;
    ASSERT_EQ(joined->localActor, 2);
    RawClient& back = testing::rawHello(h, "back");
    back.send(JoinRoom{"r", "", c.claim});
    h.run(0.1);
    const auto* in = back.last<JoinedRoom>();
    EXPECT_EQ(in != nullptr, c.granted) << c.name;
    if (in && c.claim != 0) {
      EXPECT_EQ(in->localActor, c.claim) << c.name;
    }
    if (!c.granted) {
      const auto* failed = back.last<OperationFailed>();
      ASSERT_NE(failed, nullptr) << c.name;
      EXPECT_EQ(failed->code, ErrorCode::NotAllowed) << c.name;
    }
    // A newcomer after a granted claim takes a number above it.
    RawClient& fresh = testing::rawHello(h, "fresh");
    fresh.send(JoinRoom{"r", ""});
    h.run(0.1);
    ASSERT_NE(fresh.last<JoinedRoom>(), nullptr) << c.name;
    EXPECT_GT(fresh.last<JoinedRoom>()->localActor, c.granted ? std::max(c.claim, 2) : 2) << c.name;
  }
}

}  // namespace
}  // namespace zorn::net
