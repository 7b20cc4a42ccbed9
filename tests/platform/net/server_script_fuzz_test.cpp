// Seeded scripts of whole message sequences against one relay server: raw
// clients that join, create, leave, write properties, call, instantiate,
// destroy, stream, raise events, claim actor numbers and hang up in random
// order with random (mostly valid) fields. Runs in the sanitizer build: any
// fault of the server's state machine shows there. Bounded to a few seconds.

#include "tests/platform/net/net_harness.h"

#include <gtest/gtest.h>

#include <random>

namespace zorn::net {
namespace {

using testing::RawClient;

class Script {
 public:
  explicit Script(std::uint64_t seed) : random_(seed) {}

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool chance(int percent) { return pick(100) < percent; }

  std::string room() { return "room-" + std::to_string(pick(3)); }
  std::int32_t actor() { return pick(8); }
  std::int32_t viewId() { return pick(3) == 0 ? 1 + pick(3) : actor() * viewsPerActor + pick(4); }
  Value value() {
    switch (pick(6)) {
      case 0:
        return Value(pick(1000));
      case 1:
        return Value(std::string(static_cast<std::size_t>(pick(40)), 'x'));
      case 2:
        return Value(chance(50));
      case 3:
        return Value(Vector3{1.0f, 2.0f, 3.0f});
      case 4:
        return Value();  // removes a key
      default:
        return Value(PlayerRef{actor()});
    }
  }
  Hashtable table() {
    Hashtable t;
    static const char* keys[] = {"Team", "Kills", "GameMode", "RoomTime", "", "k"};
    for (int i = pick(4); i > 0; --i) t.set(keys[pick(6)], value());
    return t;
  }
  std::vector<Value> args() {
    std::vector<Value> out;
    for (int i = pick(4); i > 0; --i) out.push_back(value());
    return out;
  }
  RoomOptions options() {
    RoomOptions o;
    o.name = chance(80) ? room() : "";
    o.maxPlayers = static_cast<std::uint8_t>(pick(5));
    o.isOpen = chance(90);
    o.cleanupOnLeave = chance(70);
    o.properties = table();
    o.lobbyProperties = {"GameMode"};
    o.password = chance(20) ? "pw" : "";
    return o;
  }

  Message next() {
    switch (pick(16)) {
      case 0:
        return CreateRoom{options(), chance(30) ? actor() : 0};
      case 1:
        return JoinRoom{room(), chance(20) ? "pw" : "", chance(30) ? actor() : 0};
      case 2:
        return JoinRandom{table(), 0, chance(50), options()};
      case 3:
        return LeaveRoom{};
      case 4:
        return JoinLobby{};
      case 5:
        return SetMaster{1 + pick(7)};
      case 6:
        return SetRoomState{chance(50), chance(50)};
      case 7:
        return Instantiate{viewId(), "Player", {0, 0, 0}, {1, 0, 0, 0}, 0, chance(30), args()};
      case 8:
        return Destroy{viewId()};
      case 9:
        return StreamUpdate{viewId(), args()};
      case 10:
        return RaiseEvent{static_cast<std::uint8_t>(chance(30) ? 101 : pick(200)),
                          static_cast<EventReceivers>(pick(3)),
                          {},
                          value()};
      case 11:
        return Ping{pick(100000)};
      case 12:
        // A second hello drops the client; now and then.
        if (chance(10)) return Hello{protocolVersion, "1.0", "again", ""};
        return Ping{0};
      default:
        if (chance(50)) return SetProperties{chance(50) ? 0 : actor(), table()};
        return CallMethod{viewId(), chance(50) ? "RpcFire" : "Poke",
                          static_cast<RpcTarget>(pick(8)), actor(), args()};
    }
  }

 private:
  std::mt19937_64 random_;
};

TEST(ServerScriptFuzz, RandomScriptsOfWholeSessionsLeaveAnHonestRoomWorking) {
  ServerSettings settings;
  settings.masterOnlyMethods = {"RpcFire"};
  settings.masterOnlyRoomKeys = {"RoomTime"};
  settings.helloTimeout = 1.0;
  testing::Harness h({0.01, 0.005, 0.02}, 3, settings);
  testing::TestClient& a = h.inRoom("a", "honest");
  testing::TestClient& b = h.inRoom("b", "honest");
  a->addSceneView(1);
  b->addSceneView(1);
  for (std::uint64_t seed = 1; seed <= 80; ++seed) {
    Script script(seed);
    std::vector<RawClient*> raws;
    // A dropped or departed client is followed by a new session.
    auto session = [&] {
      RawClient& raw = h.addRaw();
      h.run(0.03);
      if (script.chance(95)) raw.send(Hello{protocolVersion, "1.0", "fuzz", "fuzz-id"});
      return &raw;
    };
    for (int i = 0; i < 6; ++i) raws.push_back(session());
    for (int step = 0; step < 400; ++step) {
      RawClient*& slot = raws[static_cast<std::size_t>(script.pick(6))];
      if (slot->closed) slot = session();
      RawClient& raw = *slot;
      if (script.chance(2)) {
        raw.transport->disconnect("gone");
        raw.closed = true;
        continue;
      }
      const Message message = script.next();
      const bool stream = std::holds_alternative<StreamUpdate>(message);
      raw.send(message, stream && script.chance(80) ? Channel::Unreliable : Channel::Reliable);
      if (step % 10 == 0) h.run(1.0 / 60.0);
    }
    h.run(0.3);
    for (RawClient* raw : raws) raw->transport->disconnect("done");
    h.run(0.2);
    ASSERT_TRUE(a->inRoom()) << "seed " << seed;
    ASSERT_TRUE(b->inRoom()) << "seed " << seed;
    EXPECT_TRUE(testing::roomStillRelays(h, a, b)) << "seed " << seed;
    // Rooms of the script close with their last member.
    EXPECT_EQ(h.server.roomCount(), 1u) << "seed " << seed;
    h.raws.clear();
  }
  EXPECT_EQ(h.server.clientCount(), 2u);
  // The scripts got past the handshake into the rooms' rules.
  EXPECT_GT(h.server.counters().messagesRelayed, 20000u);
  EXPECT_GT(h.server.counters().refused, 500u);
}

}  // namespace
}  // namespace zorn::net
