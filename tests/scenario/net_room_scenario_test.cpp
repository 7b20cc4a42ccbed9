// Several clients in one process over a lossy, jittery loopback network.

#include "platform/engine/log.h"
#include "tests/platform/net/net_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace zorn::net {
namespace {

using testing::Harness;
using testing::TestClient;

// 40 ms each way, up to 20 ms jitter, 5 % loss.
constexpr LinkConditions lossy{0.04, 0.02, 0.05};

// Keeps the order in which players() lists them, and the callers compare with an ordered list, so
// a client that knew the right actors in another order would fail too.
std::vector<std::int32_t> actorsOf(TestClient& c) {
  std::vector<std::int32_t> out;
  for (const Player* p : c->players()) out.push_back(p->actorNumber);
  return out;
}

// The watcher stays in the lobby and joins no room, so its room list shows what an outsider sees.
// The other three join one after another, which gives them actor numbers 1, 2 and 3 in that order.
TEST(NetRoomScenario, PlayersJoinAndLeaveAndEveryoneAgrees) {
  Harness h(lossy, 11);
  TestClient& watcher = h.connected("watcher");
  watcher->joinLobby();
  TestClient& host = h.inRoom("host", "arena");
  TestClient& b = h.inRoom("b", "arena");
  TestClient& c = h.inRoom("c", "arena");
  h.run(1.5);

  // Only the client whose join made the room hears "created"; b found it already there.
  EXPECT_TRUE(host.recorder.saw("created"));
  EXPECT_FALSE(b.recorder.saw("created"));
  for (TestClient* t : {&host, &b, &c}) {
    EXPECT_EQ(actorsOf(*t), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE((*t)->player(1)->isMasterClient);
  }
  EXPECT_EQ(host->player(2)->nickName, "b");
  EXPECT_TRUE(c->localPlayer()->isLocal);
  EXPECT_FALSE(c->player(1)->isLocal);
  EXPECT_TRUE(host.recorder.saw("enter b") && host.recorder.saw("enter c"));
  // ASSERT, because the next line indexes the first room and an empty list must stop the test
  // here.
  ASSERT_EQ(watcher.recorder.rooms.size(), 1u);
  EXPECT_EQ(watcher.recorder.rooms[0].playerCount, 3);

  b->leaveRoom();
  h.run(1.5);
  EXPECT_FALSE(b->inRoom());
  EXPECT_TRUE(b.recorder.saw("left"));
  // Leaving a room does not end the connection, which is what lets b join again below without
  // connecting first.
  EXPECT_EQ(b->state(), ClientState::ConnectedToMaster);
  EXPECT_TRUE(host.recorder.saw("leave b"));
  EXPECT_TRUE(c.recorder.saw("leave b"));
  EXPECT_EQ(actorsOf(c), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(watcher.recorder.rooms.at(0).playerCount, 2);

  // Actor numbers are never reused inside a room.
  b->joinRoom("arena");
  h.run(1.0);
  // Actors 1 and 3 are still in the room and 2 is free, yet b comes back as 4.
  EXPECT_EQ(b->localPlayer()->actorNumber, 4);
}

TEST(NetRoomScenario, PropertyWritesAreWriteThroughAndArriveInOrder) {
  Harness h(lossy, 12);
  TestClient& a = h.inRoom("a", "r");
  TestClient& b = h.inRoom("b", "r");
  h.run(1.0);
  for (int kills = 1; kills <= 20; ++kills) {
    a->setLocalPlayerProperties(Hashtable{{"Kills", kills}});
    // Visible to the writer at once.
    EXPECT_EQ(a->localPlayer()->customProperties.get("Kills"), Value(kills));
    // 20 ms between writes is shorter than the 40 ms trip, so several writes are under way at
    // once, and jitter or a lost packet could swap them if the order were not kept.
    h.run(0.02);
  }
  // b is not the master here: a room property may be written by an ordinary member, and it too
  // reads back before any round trip.
  b->setRoomProperties(Hashtable{{"Team1Score", 3}});
  EXPECT_EQ(b->currentRoom()->customProperties.get("Team1Score"), Value(3));
  h.run(1.5);

  // The recorder also holds lines of other kinds, so only a's kill changes are picked out. Exactly
  // 20 of them means that none was lost, repeated or merged with a later one.
  std::vector<std::string> seen;
  for (const auto& line : b.recorder.lines) {
    if (line.rfind("a Kills=", 0) == 0) seen.push_back(line);
  }
  ASSERT_EQ(seen.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(seen[i], "a Kills=" + std::to_string(i + 1));
  EXPECT_EQ(b->player(1)->customProperties.get("Kills"), Value(20));
  EXPECT_TRUE(a.recorder.saw("room Team1Score=3"));
  EXPECT_TRUE(b.recorder.saw("room Team1Score=3"));
  EXPECT_EQ(a->currentRoom()->customProperties.get("Team1Score"), Value(3));

  // Removing a key is a change too.
  a->setLocalPlayerProperties(Hashtable{{"Kills", Value()}});
  h.run(1.0);
  EXPECT_FALSE(b->player(1)->customProperties.contains("Kills"));
  EXPECT_TRUE(b.recorder.saw("a Kills=null"));
}

// Records instantiations, destroys and calls on every view of one client.
struct World {
  std::vector<std::string> log;
  // The handlers keep the address of this object, so it must stay in place while the client can
  // still call them. Create it before the client can receive a spawn, or that spawn goes unlogged.
  explicit World(NetworkClient& client) {
    client.setInstantiateHandler([this](NetworkView& view, const InstantiateInfo& info) {
      log.push_back("spawn " + info.templateName);
      // Registered while the spawn is being handled, so a buffered call that follows directly
      // behind the spawn already finds its method.
      view.addMethod("Say", [this, &view](std::span<const Value> args, const MessageInfo&) {
        log.push_back(view.templateName() + " says " + *args[0].as<std::string>());
      });
    });
    client.setDestroyHandler(
        [this](NetworkView& view) { log.push_back("gone " + view.templateName()); });
  }
  // View 1 belongs to the scene and is not spawned over the network, so each client adds its own
  // before calls to it are dispatched.
  void scene(NetworkClient& client) {
    client.addSceneView(1)->addMethod("Say",
                                      [this](std::span<const Value> args, const MessageInfo&) {
                                        log.push_back("scene says " + *args[0].as<std::string>());
                                      });
  }
};

TEST(NetRoomScenario, LateJoinerGetsBufferedCallsInOrderAndLeaversTakeTheirsAlong) {
  Harness h(lossy, 13);
  TestClient& master = h.inRoom("master", "r");
  World masterWorld(*master.client);
  masterWorld.scene(*master.client);
  TestClient& b = h.inRoom("b", "r");
  World bWorld(*b.client);
  bWorld.scene(*b.client);
  h.run(1.0);

  // The two kinds of spawn differ in what happens when their creator leaves: MasterPlayer goes
  // with the master, Bot stays with the room. The end of the test relies on that.
  std::int32_t masterPlayer = master->instantiate("MasterPlayer", {0, 0, 0}, {1, 0, 0, 0});
  std::int32_t bot = master->instantiateRoomObject("Bot", {1, 0, 0}, {1, 0, 0, 0});
  h.run(0.5);
  std::int32_t bPlayer = b->instantiate("BPlayer", {2, 0, 0}, {1, 0, 0, 0});
  h.run(0.5);
  master->rpc(1, "Say", RpcTarget::AllBuffered, {Value("start")});
  // OthersBuffered skips the sender, so "one" is missing from the master's own log below but is
  // kept for the late joiner.
  master->rpc(masterPlayer, "Say", RpcTarget::OthersBuffered, {Value("one")});
  master->rpc(bot, "Say", RpcTarget::AllBufferedViaServer, {Value("two")});
  // Sent without buffering, so it must not turn up in the late joiner's log.
  master->rpc(1, "Say", RpcTarget::Others, {Value("not kept")});
  // The order the server sees is the order kept: b's call comes after the master's have arrived.
  h.run(0.5);
  b->rpc(bPlayer, "Say", RpcTarget::AllBuffered, {Value("three")});
  h.run(1.0);
  // "start" ran on the master at once, "two" only after coming back from the server, and "three"
  // arrived from b after the extra half second.
  EXPECT_EQ(masterWorld.log,
            (std::vector<std::string>{"spawn MasterPlayer", "spawn Bot", "spawn BPlayer",
                                      "scene says start", "Bot says two", "BPlayer says three"}));

  TestClient& late = h.connected("late");
  World lateWorld(*late.client);
  late.recorder.pauseOnJoin = late.client.get();
  late->joinRoom("r");
  // The scene of the late joiner is loading: nothing is dispatched until it is there.
  h.run(1.0);
  EXPECT_TRUE(late->inRoom());
  EXPECT_TRUE(lateWorld.log.empty());
  // The scene view has to exist before the queue runs again, because the first buffered call,
  // "start", is addressed to view 1.
  lateWorld.scene(*late.client);
  late->setMessageQueueRunning(true);
  h.run(0.5);
  EXPECT_EQ(lateWorld.log,
            (std::vector<std::string>{"spawn MasterPlayer", "spawn Bot", "spawn BPlayer",
                                      "scene says start", "MasterPlayer says one", "Bot says two",
                                      "BPlayer says three"}));

  b->leaveRoom();
  h.run(1.0);
  EXPECT_EQ(lateWorld.log.back(), "gone BPlayer");
  EXPECT_EQ(late->view(bPlayer), nullptr);
  // Three spawns and four calls were buffered, seven in all. b took its spawn and "three" along,
  // which leaves MasterPlayer, Bot, "start", "one" and "two".
  EXPECT_EQ(h.server.bufferedCount("1.0", "r"), 5u);  // two spawns, three calls

  // The master leaves: its player goes, the room object and its calls stay.
  master->leaveRoom();
  h.run(1.0);
  TestClient& later = h.connected("later");
  World laterWorld(*later.client);
  laterWorld.scene(*later.client);
  later->joinRoom("r");
  h.run(1.0);
  // "one" went with MasterPlayer. "start" came from the same master but was called on the scene
  // view, so it outlives its sender.
  EXPECT_EQ(laterWorld.log,
            (std::vector<std::string>{"spawn Bot", "scene says start", "Bot says two"}));
}

TEST(NetRoomScenario, MasterLeavesAndTheLowestActorTakesOver) {
  Harness h(lossy, 14);
  TestClient& a = h.inRoom("a", "r");
  TestClient& b = h.inRoom("b", "r");
  TestClient& c = h.inRoom("c", "r");
  h.run(1.0);
  std::int32_t bot = a->instantiateRoomObject("Bot", {}, {1, 0, 0, 0});
  int readsAtC = 0;
  float lastX = 0;
  h.run(0.5);
  ASSERT_NE(b->view(bot), nullptr);
  EXPECT_FALSE(b->view(bot)->isMine());
  float x = 0;
  // One serializer serves all three clients and captures by reference, so they share x and the
  // counters. Whichever client owns the bot writes, the others read.
  auto serializer = [&](NetworkStream& s, const MessageInfo&) {
    if (s.isWriting()) {
      s.sendNext(Value(x += 1.0f));
    } else {
      ++readsAtC;
      lastX = s.receiveNext().valueOr(0.0f);
    }
  };
  for (TestClient* t : {&a, &b, &c}) (*t)->view(bot)->setSerializer(serializer);

  // a is actor 1 and the master; of the remaining actors 2 and 3, b has the lower number.
  a->leaveRoom();
  h.run(1.0);
  for (TestClient* t : {&b, &c}) {
    EXPECT_TRUE(t->recorder.saw("master b"));
    EXPECT_TRUE((*t)->player(2)->isMasterClient);
  }
  EXPECT_TRUE(b->isMasterClient());
  EXPECT_TRUE(b->view(bot)->isMine());
  EXPECT_FALSE(c->view(bot)->isMine());
  // While a was the master, b's reads were counted here as well. From now on b writes and only c
  // reads, so the count restarts to be c's alone.
  readsAtC = 0;
  // Two seconds give about 20 updates, of which 5 % loss leaves about 19; the bound of 15 leaves
  // room for an unlucky run.
  h.run(2.0);
  // The new master drives the room object's stream at 10 per second.
  EXPECT_GE(readsAtC, 15);
  EXPECT_GT(lastX, 0.0f);

  // A master can hand over on purpose.
  b->setMasterClient(3);
  h.run(1.0);
  EXPECT_TRUE(c->isMasterClient());
  EXPECT_TRUE(b.recorder.saw("master c"));
  EXPECT_FALSE(b->setMasterClient(2));  // no longer ours to give
}

TEST(NetRoomScenario, PausedClientQueuesEverythingAndDropsNothing) {
  Harness h(lossy, 15);
  TestClient& a = h.inRoom("a", "r");
  TestClient& b = h.inRoom("b", "r");
  h.run(1.0);
  std::vector<std::string> calls;
  // a's view gets no method, since Others leaves the sender out.
  a->addSceneView(1);
  b->addSceneView(1)->addMethod("N", [&](std::span<const Value> args, const MessageInfo&) {
    calls.push_back(std::to_string(*args[0].as<std::int32_t>()));
  });

  b->setMessageQueueRunning(false);
  // Taken after the pause begins: the recorder must not gain a single line until the queue runs
  // again.
  auto before = b.recorder.lines.size();
  for (int i = 0; i < 30; ++i) {
    a->rpc(1, "N", RpcTarget::Others, {Value(i)});
    if (i % 10 == 0) a->setLocalPlayerProperties(Hashtable{{"Score", i}});
    h.run(0.02);
  }
  a->raiseEvent(7, Value("hi"));
  h.run(1.5);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(b.recorder.lines.size(), before);
  // 30 calls, the three Score writes at i = 0, 10 and 20, and one event make 34.
  EXPECT_GE(b->queuedMessages(), 34u);
  EXPECT_TRUE(b->inRoom());  // still connected: the transport is serviced

  b->setMessageQueueRunning(true);
  h.run(0.1);
  ASSERT_EQ(calls.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(calls[i], std::to_string(i));
  EXPECT_TRUE(b.recorder.saw("a Score=20"));
  // The event was sent last, so it must also come out last: the order holds across calls, property
  // changes and events.
  EXPECT_EQ(b.recorder.lines.back(), "event 7");
}

TEST(NetRoomScenario, RemoteCallTargetsReachTheRightClients) {
  struct Case {
    RpcTarget target;
    std::vector<int> expected;  // runs on clients a(0), b(1), c(2); b is the sender
  };
  const std::vector<Case> cases = {
      {RpcTarget::All, {1, 1, 1}},          {RpcTarget::Others, {1, 0, 1}},
      {RpcTarget::MasterClient, {1, 0, 0}}, {RpcTarget::AllViaServer, {1, 1, 1}},
      {RpcTarget::AllBuffered, {1, 1, 1}},  {RpcTarget::OthersBuffered, {1, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.target));
    Harness h(lossy, 16);
    // A braced list is evaluated from left to right, so a joins first and is the master, and b is
    // actor 2, the sender checked in the method below.
    std::vector<TestClient*> clients = {&h.inRoom("a", "r"), &h.inRoom("b", "r"),
                                        &h.inRoom("c", "r")};
    h.run(1.0);
    std::vector<int> ran(3, 0);
    for (int i = 0; i < 3; ++i) {
      (*clients[i])
          ->addSceneView(1)
          ->addMethod("M", [&ran, i](std::span<const Value>, const MessageInfo& info) {
            EXPECT_EQ(info.senderActor, 2);
            ++ran[i];
          });
    }
    (*clients[1])->rpc(1, "M", c.target);
    // "All" runs on the sender at once; "AllViaServer" only when it comes back.
    EXPECT_EQ(ran[1], c.target == RpcTarget::All || c.target == RpcTarget::AllBuffered ? 1 : 0);
    h.run(1.0);
    EXPECT_EQ(ran, c.expected);
  }
  // The second half addresses a single actor by number instead of a target group.
  Harness h(lossy, 17);
  TestClient& a = h.inRoom("a", "r");
  TestClient& b = h.inRoom("b", "r");
  TestClient& c = h.inRoom("c", "r");
  h.run(1.0);
  std::vector<int> ran(3, 0);
  int i = 0;
  // Each method captures i by value, so it keeps its own index while i moves on.
  for (TestClient* t : {&a, &b, &c}) {
    (*t)->addSceneView(1)->addMethod(
        "M", [&ran, i](std::span<const Value>, const MessageInfo&) { ++ran[i]; });
    ++i;
  }
  // 3 is c's actor number, and c counts in ran[2].
  a->rpc(1, "M", 3);
  h.run(1.0);
  EXPECT_EQ(ran, (std::vector<int>{0, 0, 1}));
}

TEST(NetRoomScenario, StreamsReachEveryCopyInOrderAtTheSerializationRate) {
  Harness h(lossy, 18);
  TestClient& owner = h.inRoom("owner", "r");
  TestClient& reader = h.inRoom("reader", "r");
  h.run(1.0);
  std::int32_t id = owner->instantiate("Player", {}, {1, 0, 0, 0});
  h.run(0.5);
  int written = 0;
  std::vector<std::int32_t> read;
  owner->view(id)->setSerializer([&](NetworkStream& s, const MessageInfo&) {
    s.sendNext(Value(++written));
    s.sendNext(Value(Vector3{1, 2, 3}));
  });
  reader->view(id)->setSerializer([&](NetworkStream& s, const MessageInfo& info) {
    ASSERT_TRUE(s.isReading());
    // The fallback of -1 would break the rising order checked at the end, so a missing value
    // cannot pass unnoticed.
    read.push_back(s.receiveNext().valueOr<std::int32_t>(-1));
    EXPECT_EQ(s.receiveNext(), Value(Vector3{1, 2, 3}));
    // Reading past the two values that were written yields null.
    EXPECT_TRUE(s.receiveNext().isNull());
    EXPECT_EQ(info.senderActor, 1);
  });
  h.run(5.0);
  // Five seconds at 10 writes per second are 50, give or take one at either end.
  EXPECT_GE(written, 49);
  EXPECT_LE(written, 51);
  EXPECT_GT(read.size(), 40u);  // 5 % loss
  // Gaps are allowed, since lost updates are not made up for, but an older or repeated update must
  // never be read after a newer one.
  for (std::size_t k = 1; k < read.size(); ++k) EXPECT_LT(read[k - 1], read[k]);
}

TEST(NetRoomScenario, ServiceTimeAndRoundTripAreEstimatedAcrossTheWrap) {
  ServerSettings settings;
  // The largest int32 less 1500 ms. The checks after the second, third and fourth second therefore
  // lie past the wrap.
  settings.serverTimeOrigin = 2147483647LL - 1500;  // wraps 1.5 s in
  Harness h({0.05, 0.0, 0.0}, 19, settings);
  TestClient& a = h.connected("a");
  for (int second = 0; second < 4; ++second) {
    h.run(1.0);
    // The difference of two wrapping times, taken as an int32, is the true gap.
    auto gap = static_cast<std::int32_t>(static_cast<std::uint32_t>(a->serverTime()) -
                                         static_cast<std::uint32_t>(h.server.serverTime()));
    // With the client at 2147483647 and the server one step on at -2147483648, the unsigned
    // difference is 4294967295, which as an int32 is -1, not a gap of four billion.
    EXPECT_LE(std::abs(gap), 20) << "after " << second + 1 << " s";
  }
  // 50 ms each way without jitter or loss.
  EXPECT_NEAR(a->roundTripTime(), 100, 20);
  EXPECT_LT(h.server.serverTime(), 0);  // it did wrap
}

TEST(NetRoomScenario, DisconnectCausesReachTheGame) {
  Harness h(lossy, 20);
  TestClient& a = h.inRoom("a", "r");
  a->disconnect();
  // No h.run() in between: the cause and the "left" callback arrive within disconnect() itself.
  EXPECT_EQ(a.recorder.cause, DisconnectCause::ClientRequest);
  EXPECT_TRUE(a.recorder.saw("left"));

  TestClient& region = h.addClient("roamer");
  EXPECT_TRUE(region->connectToRegion("eu"));
  h.run(1.0);
  EXPECT_EQ(region->region(), "eu");
  // Called while still connected to "eu", so switching needs no disconnect first.
  EXPECT_TRUE(region->connectToRegion("us"));
  h.run(1.0);
  EXPECT_EQ(region->region(), "us");
  EXPECT_TRUE(region->isConnected());
  EXPECT_FALSE(region->connectToRegion("mars"));

  // Nothing serves this network, so the attempt must end with a cause instead of waiting; one
  // service() call is enough, and the clock is never moved.
  engine::FakeClock clock;
  LoopbackNetwork empty(clock);
  NetworkClient lonely(clock, [&](const std::string&) { return empty.connect(); });
  testing::Recorder recorder;
  auto subscription = lonely.addListener(recorder);
  lonely.connect();
  lonely.service();
  EXPECT_EQ(recorder.cause, DisconnectCause::ServerUnreachable);
}

}  // namespace
}  // namespace zorn::net

namespace zorn::net {
namespace {

TEST(NetMatchmakingScenario, RandomJoinFiltersCreatesWhenNoneAndTheListFollows) {
  testing::Harness h(lossy, 21);
  testing::TestClient& watcher = h.connected("watcher");
  watcher->joinLobby();
  RoomOptions tdm;
  tdm.properties = Hashtable{{"GameMode", "TDM"}, {"MaxPing", 200}};
  // Only GameMode goes into the lobby's list; MaxPing stays a property inside the room.
  tdm.lobbyProperties = {"GameMode"};
  testing::TestClient& host = h.inRoom("host", "tdm-room", tdm);
  // A copy, so both rooms match a search for TDM and only the password tells them apart.
  RoomOptions secret = tdm;
  secret.password = "pw";
  h.inRoom("other", "secret-room", secret);

  testing::TestClient& seeker = h.connected("seeker");
  seeker->joinRandomRoom(Hashtable{{"GameMode", "CTF"}});
  h.run(0.5);
  EXPECT_EQ(seeker.recorder.lastError, ErrorCode::NoMatchFound);
  seeker->joinRandomRoom(Hashtable{{"GameMode", "TDM"}});
  h.run(0.5);
  ASSERT_TRUE(seeker->inRoom());
  EXPECT_EQ(seeker->currentRoom()->name, "tdm-room");  // never the private one

  testing::TestClient& creator = h.connected("creator");
  RoomOptions ctf;
  ctf.properties = Hashtable{{"GameMode", "CTF"}};
  ctf.maxPlayers = 4;
  // No room has CTF yet, as the seeker's failed search showed, so this one creates a room with the
  // given options.
  creator->joinRandomOrCreateRoom(Hashtable{{"GameMode", "CTF"}}, 0, ctf);
  h.run(0.5);
  ASSERT_TRUE(creator->inRoom());
  EXPECT_TRUE(creator.recorder.saw("created"));
  EXPECT_EQ(creator->currentRoom()->maxPlayers, 4);
  EXPECT_TRUE(creator->isMasterClient());

  host->setRoomProperties(Hashtable{{"GameMode", "DM"}});
  h.run(1.5);
  // tdm-room, secret-room and the one the creator made.
  ASSERT_EQ(watcher.recorder.rooms.size(), 3u);
  std::map<std::string, RoomInfo> byName;
  for (const auto& r : watcher.recorder.rooms) byName[r.name] = r;
  EXPECT_EQ(byName["tdm-room"].customProperties.get("GameMode"), Value("DM"));
  EXPECT_FALSE(
      byName["tdm-room"].customProperties.contains("MaxPing"));  // not listed by its creator
  // The host and the seeker.
  EXPECT_EQ(byName["tdm-room"].playerCount, 2);
  EXPECT_TRUE(byName["secret-room"].hasPassword);

  // The room leaves the list although its players are still in it.
  host->setRoomVisible(false);
  h.run(1.5);
  EXPECT_EQ(watcher.recorder.rooms.size(), 2u);
}

TEST(NetMatchmakingScenario, InstantiationCarriesItsDataAndOversizedSendsAreRefused) {
  testing::Harness h(lossy, 22);
  testing::TestClient& a = h.inRoom("a", "r");
  testing::TestClient& b = h.inRoom("b", "r");
  std::vector<Value> seen;
  Vector3 where{};
  std::int32_t sender = 0;
  b->setInstantiateHandler([&](NetworkView& view, const InstantiateInfo& info) {
    seen = info.data;
    where = info.position;
    sender = info.info.senderActor;
    EXPECT_FALSE(view.isMine());
    EXPECT_EQ(view.ownerActor(), 1);
  });
  std::int32_t id =
      a->instantiate("Grenade", {1, 2, 3}, {1, 0, 0, 0}, 0, {Value(2), Value("frag")});
  EXPECT_EQ(id, 1001);
  EXPECT_TRUE(a->view(id)->isMine());
  h.run(0.5);
  EXPECT_EQ(seen, (std::vector<Value>{Value(2), Value("frag")}));
  EXPECT_EQ(where, (Vector3{1, 2, 3}));
  EXPECT_EQ(sender, 1);

  // Refused on the sender with a false result. The connection must survive it, hence the check
  // below that a is still in the room.
  EXPECT_FALSE(a->rpc(id, "Big", RpcTarget::Others, {Value(std::string(20000, 'x'))}));
  EXPECT_TRUE(h.log.contains("Message CallMethod too large to send"));
  h.run(0.5);
  EXPECT_TRUE(a->inRoom());
}

}  // namespace
}  // namespace zorn::net

namespace zorn::net {
namespace {

TEST(NetMatchmakingScenario, CallbacksMayDestroyTheirOwnViews) {
  testing::Harness h(lossy, 23);
  testing::TestClient& a = h.inRoom("a", "r");
  testing::TestClient& b = h.inRoom("b", "r");
  std::int32_t first = a->instantiate("Grenade", {}, {1, 0, 0, 0});
  std::int32_t second = a->instantiate("Grenade", {}, {1, 0, 0, 0});
  // Lets both grenades appear on b first; otherwise the null checks for b at the end could pass
  // without any destroy arriving.
  h.run(0.5);
  // The owner's stream writer removes its object mid-write; the call handler does too.
  a->view(first)->setSerializer([&](NetworkStream& s, const MessageInfo&) {
    s.sendNext(Value(1));
    a->destroy(first);
  });
  a->view(second)->addMethod(
      "Explode", [&](std::span<const Value>, const MessageInfo&) { a->destroy(second); });
  // All runs the method on the sender at once, so the view is destroyed while rpc() is still
  // working on it.
  a->rpc(second, "Explode", RpcTarget::All);
  h.run(0.5);
  EXPECT_EQ(a->view(first), nullptr);
  EXPECT_EQ(a->view(second), nullptr);
  EXPECT_EQ(b->view(first), nullptr);
  EXPECT_EQ(b->view(second), nullptr);
}

}  // namespace
}  // namespace zorn::net
