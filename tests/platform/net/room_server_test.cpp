/*
 * Checks how RoomServer holds its rules against clients that break them, and that the room plays
 * on for the others. A test puts TestClients in a room, often with a RawClient that sends messages
 * the client API would hold back, lets run carry them across, and then reads recorders, views, log
 * and counters. Two outcomes are kept apart: a protocol fault closes the connection with a reason,
 * while a forbidden but well-formed operation is refused and the sender stays connected. Further
 * tests cover method ids on the wire, the rate of stream writes and the wrap of the server's time.
 */
#include "platform/net/room_server.h"

#include "platform/engine/log.h"
#include "tests/platform/net/net_harness.h"

#include <gtest/gtest.h>

namespace zorn::net {
namespace {

using testing::Harness;
using testing::RawClient;
using testing::rawHello;
using testing::rawInRoom;
using testing::Recorder;
using testing::roomStillRelays;
using testing::TestClient;

// One way to break the protocol: act commits it on a raw client already in the room, and reason is
// a piece of the closing text, matched by search and not in full.
struct FaultCase {
  const char* what;
  std::function<void(Harness&, RawClient&)> act;
  const char* reason;
};

TEST(RoomServer, FaultyClientIsDisconnectedWithAReasonAndTheRoomCarriesOn) {
  const std::vector<FaultCase> cases = {
      {"garbage",
       [](Harness&, RawClient& r) {
         // These bytes fail on the message kind already, so no typed message ever comes out of
         // them.
         r.sendBytes({0xee, 1, 2, 3});
       },
       "malformed message: message failed on kind"},
      {"out-of-range field",
       [](Harness&, RawClient& r) {
         r.send(CallMethod{5, "M", static_cast<RpcTarget>(12), 0, {}});
       },
       "malformed message: CallMethod failed on target"},
      {"oversized",
       [](Harness&, RawClient& r) {
         // The text alone adds up to 4 x 4000 + 1000 = 17000 characters, so the message as a whole
         // is too large although no single value is longer than 4000.
         r.send(StreamUpdate{5,
                             {Value(std::string(4000, 'x')), Value(std::string(4000, 'y')),
                              Value(std::string(4000, 'z')), Value(std::string(4000, 'w')),
                              Value(std::string(1000, 'v'))}});
       },
       "message too large"},
      {"flood",
       [](Harness&, RawClient& r) {
         // No run comes between the sends, so all 2500 pings arrive as one burst instead of being
         // spread over time.
         for (int i = 0; i < 2500; ++i) r.send(Ping{i});
       },
       "message rate exceeded"},
      {"call without a method",
       [](Harness&, RawClient& r) {
         r.send(CallMethod{5, "", RpcTarget::All, 0, {}});
       },
       "CallMethod failed on methodId (a call names neither"},
      {"call by a method id never defined",
       [](Harness&, RawClient& r) {
         // An id without a name refers back to an earlier definition, and this connection never
         // made one for 3.
         r.send(CallMethod{5, "", RpcTarget::All, 0, {}, 3});
       },
       "CallMethod failed on methodId (method id 3 was never defined"},
      {"method id defined out of turn",
       [](Harness&, RawClient& r) {
         // A name together with an id defines that id. Ids are handed out in order from 1, so a
         // first definition with 2 skips one.
         r.send(CallMethod{5, "M", RpcTarget::All, 0, {}, 2});
       },
       "CallMethod failed on methodId (method id 2 defined out of turn"},
      {"server message from a client",
       [](Harness&, RawClient& r) {
         // MethodCalled is the server's own message and carries a sender, so accepting it from a
         // client would let that client speak for another actor.
         r.send(MethodCalled{1, 0, 1, "M", {}});
       },
       "unexpected message: MethodCalled"},
      {"second hello",
       [](Harness&, RawClient& r) {
         r.send(Hello{protocolVersion, "1.0", "again", ""});
       },
       "second hello"},
  };
  // Each case gets a fresh harness, so a drop in one cannot leak into the next and clientsDropped
  // must come out as exactly 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    TestClient& a = h.inRoom("a", "r");
    TestClient& b = h.inRoom("b", "r");
    a->addSceneView(1);
    b->addSceneView(1);
    RawClient& raw = rawInRoom(h, "r");
    // Makes sure the raw client really was in the room before the fault; otherwise the others
    // could not see it leave.
    ASSERT_NE(raw.last<JoinedRoom>(), nullptr);
    c.act(h, raw);
    h.run(0.2);
    EXPECT_TRUE(raw.closed);
    EXPECT_NE(raw.closedReason.find(c.reason), std::string::npos) << raw.closedReason;
    ASSERT_NE(raw.last<Goodbye>(), nullptr);
    // The Goodbye has to arrive before the connection closes, and it gives the client the same
    // reason the connection was closed with.
    EXPECT_EQ(raw.last<Goodbye>()->reason, raw.closedReason);
    EXPECT_TRUE(a.recorder.saw("leave mallory"));
    EXPECT_TRUE(roomStillRelays(h, a, b));
    EXPECT_EQ(h.server.counters().clientsDropped, 1u);
  }
}

TEST(RoomServer, MalformedMessageLogsOneFixedLine) {
  Harness h;
  RawClient& raw = rawHello(h);
  // An empty room name counts as malformed, not as a room that was not found, so the client is
  // dropped.
  raw.send(JoinRoom{"", ""});
  h.run(0.1);
  EXPECT_TRUE(
      h.log.contains("Dropped malformed message from peer 1: JoinRoom failed on name (too short)"));
  EXPECT_TRUE(raw.closed);
}

TEST(RoomServer, HandshakeComesFirstAndVersionsMustMatch) {
  Harness h;
  RawClient& early = h.addRaw();
  h.run(0.1);
  early.send(JoinLobby{});
  RawClient& old = h.addRaw();
  h.run(0.1);
  // One version ahead is refused too: the versions have to be equal, a newer client is not let in.
  old.send(Hello{static_cast<std::uint16_t>(protocolVersion + 1), "1.0", "old", ""});
  RawClient& silent = h.addRaw();
  h.run(0.1);
  EXPECT_EQ(early.closedReason, "expected hello, got JoinLobby");
  EXPECT_NE(old.closedReason.find("protocol version " + std::to_string(protocolVersion + 1) +
                                  " not supported"),
            std::string::npos)
      << old.closedReason;
  EXPECT_FALSE(silent.closed);
  // The silent client is still connected at this point. Half a second past helloTimeout, stepped
  // in quarters of a second, must be enough to close it.
  h.run(h.server.settings().helloTimeout + 0.5, 0.25);
  EXPECT_EQ(silent.closedReason, "no hello received");
}

TEST(RoomServer, ForeignPropertyWriteIsRefusedAndChangesNothing) {
  Harness h;
  TestClient& a = h.inRoom("a", "r");
  a->setLocalPlayerProperties(Hashtable{{"Kills", 5}});
  RawClient& raw = rawInRoom(h, "r");
  h.run(0.2);
  // Sent raw, because the client API stops such a write before it leaves, as the next test shows.
  raw.send(SetProperties{a->localPlayer()->actorNumber, Hashtable{{"Kills", 0}}});
  h.run(0.2);
  ASSERT_NE(raw.last<OperationFailed>(), nullptr);
  EXPECT_EQ(raw.last<OperationFailed>()->code, ErrorCode::NotAllowed);
  EXPECT_EQ(a->localPlayer()->customProperties.get("Kills"), Value(5));
  // A late joiner learns the properties from the server, so this checks the server's copy, where
  // the line above checks the owner's own.
  TestClient& late = h.inRoom("late", "r");
  EXPECT_EQ(late->player(a->localPlayer()->actorNumber)->customProperties.get("Kills"), Value(5));
  EXPECT_TRUE(h.log.contains("Refused set properties from actor 2 (\"mallory\")"));
  EXPECT_FALSE(raw.closed);
}

TEST(RoomServer, ClientApiRefusesForeignWritesBeforeSending) {
  Harness h;
  TestClient& a = h.inRoom("a", "r");
  TestClient& b = h.inRoom("b", "r");
  // No run follows: the refusal has to come from the call itself, before a message could reach the
  // server.
  EXPECT_FALSE(b->setPlayerProperties(a->localPlayer()->actorNumber, Hashtable{{"Kills", 9}}));
  EXPECT_TRUE(h.log.contains("Refused property write for actor 1"));
}

TEST(RoomServer, SenderIsAlwaysStampedByTheServer) {
  Harness h;
  TestClient& a = h.inRoom("a", "r");
  a->addSceneView(1);
  std::vector<std::int32_t> senders;
  a->view(1)->addMethod("Hit", [&](std::span<const Value>, const MessageInfo& info) {
    senders.push_back(info.senderActor);
  });
  RawClient& raw = rawInRoom(h, "r");
  std::int32_t rawActor = raw.last<JoinedRoom>()->localActor;
  // The argument claims actor 1; the wire has no sender field to forge.
  raw.send(CallMethod{1, "Hit", RpcTarget::All, 0, {Value(PlayerRef{1})}});
  raw.send(RaiseEvent{5, EventReceivers::Others, {}, Value()});
  h.run(0.2);
  // One call was heard, under the actor number the raw client got on joining and not under the 1
  // it claimed in its argument.
  EXPECT_EQ(senders, std::vector<std::int32_t>{rawActor});
  ASSERT_EQ(a.recorder.events.size(), 1u);
  EXPECT_EQ(a.recorder.events[0].senderActor, rawActor);
}

// A method's name crosses each connection once; after that its id alone.
// A joiner's replay of buffered calls names the method in full.
TEST(RoomServer, ACallNamesItsMethodOncePerConnectionThenGoesByItsId) {
  Harness h;
  TestClient& a = h.inRoom("a", "r");
  TestClient& b = h.inRoom("b", "r");
  RawClient& raw = rawInRoom(h, "r");
  std::vector<std::string> heard;
  for (TestClient* c : {&a, &b}) {
    NetworkView* v = (*c)->addSceneView(1);
    // The name is captured by value because the handlers run later, inside run, when the loop
    // variable is gone; the literal it points to lives on.
    for (const char* name : {"Fire", "Reload"})
      v->addMethod(name, [&heard, name](std::span<const Value>, const MessageInfo&) {
        heard.push_back(name);
      });
  }
  // The expected wire form follows from this order: the first Fire and the first Reload carry
  // their names with ids 1 and 2, and the three calls after them carry only 1, 1 and 2.
  for (const char* name : {"Fire", "Reload", "Fire", "Fire", "Reload"})
    a->rpc(1, name, RpcTarget::OthersBuffered, {Value(1)});
  h.run(0.3);
  EXPECT_EQ(heard, (std::vector<std::string>{"Fire", "Reload", "Fire", "Fire", "Reload"}));
  struct Seen {
    std::string method;
    std::int32_t id;
  };
  std::vector<Seen> seen;
  // The raw client shows what was really sent. The handlers above cannot, since they are found by
  // name even when a call arrives with an id alone.
  for (const Message& m : raw.received)
    if (const auto* call = std::get_if<MethodCalled>(&m))
      seen.push_back({call->method, call->methodId});
  // Asserted, because the loop below indexes seen up to the five expected entries.
  ASSERT_EQ(seen.size(), 5u);
  const std::vector<Seen> expected = {{"Fire", 1}, {"Reload", 2}, {"", 1}, {"", 1}, {"", 2}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].method, expected[i].method) << i;
    EXPECT_EQ(seen[i].id, expected[i].id) << i;
  }
  RawClient& late = rawInRoom(h, "r");
  h.run(0.3);
  std::size_t named = 0;
  // A name with method id 0 is a call given in full that defines no id. All five buffered calls
  // must reach the late joiner in this form, the repeated ones included.
  for (const Message& m : late.received)
    if (const auto* call = std::get_if<MethodCalled>(&m))
      named += call->methodId == 0 && !call->method.empty();
  EXPECT_EQ(named, 5u);
}

TEST(RoomServer, WrongPasswordIsRefusedAndTheListShowsOnlyThatOneIsSet) {
  Harness h;
  RoomOptions options;
  options.password = "hunter2";
  options.properties = Hashtable{{"GameMode", "TDM"}};
  // GameMode appears in the lobby list because it is named here; being a room property is not what
  // the test relies on.
  options.lobbyProperties = {"GameMode"};
  h.inRoom("host", "private", options);
  TestClient& guest = h.connected("guest");
  guest->joinLobby();
  h.run(0.3);
  ASSERT_EQ(guest.recorder.rooms.size(), 1u);
  EXPECT_TRUE(guest.recorder.rooms[0].hasPassword);
  EXPECT_EQ(guest.recorder.rooms[0].customProperties.get("GameMode"), Value("TDM"));
  // The password must not slip into the list as a property value; hasPassword is the one sign of
  // it.
  for (const auto& [key, value] : guest.recorder.rooms[0].customProperties)
    EXPECT_NE(value, Value("hunter2"));

  guest->joinRoom("private", "hunter3");
  h.run(0.3);
  EXPECT_TRUE(guest.recorder.saw("join failed"));
  EXPECT_EQ(guest.recorder.lastError, ErrorCode::WrongPassword);
  // A failed join does not cost the guest its place in the lobby, so it can try again straight
  // away.
  EXPECT_TRUE(guest->inLobby());
  guest->joinRoom("private", "hunter2");
  h.run(0.3);
  EXPECT_TRUE(guest->inRoom());
  EXPECT_TRUE(guest->currentRoom()->hasPassword);
}

TEST(RoomServer, JoinFailuresCarryTheirCodes) {
  Harness h;
  RoomOptions small;
  // The host takes the only place, so the room is full from the moment it exists.
  small.maxPlayers = 1;
  h.inRoom("host", "small", small);
  TestClient& closer = h.inRoom("closer", "closed");
  closer->setRoomOpen(false);
  h.run(0.2);
  TestClient& guest = h.connected("guest");
  struct Case {
    std::string room;
    ErrorCode code;
  };
  for (const auto& c : std::vector<Case>{{"small", ErrorCode::RoomFull},
                                         {"closed", ErrorCode::RoomClosed},
                                         {"nowhere", ErrorCode::RoomNotFound}}) {
    SCOPED_TRACE(c.room);
    guest->joinRoom(c.room);
    h.run(0.2);
    EXPECT_EQ(guest.recorder.lastError, c.code);
    EXPECT_FALSE(guest->inRoom());
  }
  // A full room cannot be joined but still holds its name, so creating another "small" fails with
  // NameTaken.
  RoomOptions taken;
  taken.name = "small";
  guest->createRoom(taken);
  h.run(0.2);
  EXPECT_EQ(guest.recorder.lastError, ErrorCode::NameTaken);
  // Two rooms exist, but one is full and the other closed, so a random join has nothing to pick.
  guest->joinRandomRoom();
  h.run(0.2);
  EXPECT_EQ(guest.recorder.lastError, ErrorCode::NoMatchFound);
}

TEST(RoomServer, KickEventFromANonMasterIsRefused) {
  Harness h;
  TestClient& master = h.inRoom("master", "r");
  TestClient& target = h.inRoom("target", "r");
  TestClient& rogue = h.inRoom("rogue", "r");
  std::int32_t targetActor = target->localPlayer()->actorNumber;
  // The rogue entered third and is not the master. The master sends the very same event below, so
  // the sender is the only difference between refusal and kick.
  rogue->raiseEvent(101, Value(), EventOptions{EventReceivers::Others, {targetActor}});
  h.run(0.2);
  EXPECT_TRUE(target.recorder.events.empty());
  EXPECT_EQ(rogue.recorder.lastError, ErrorCode::NotAllowed);
  EXPECT_TRUE(h.log.contains("event 101 is for the master client only"));

  master->raiseEvent(101, Value(), EventOptions{EventReceivers::Others, {targetActor}});
  h.run(0.2);
  ASSERT_EQ(target.recorder.events.size(), 1u);
  EXPECT_EQ(target.recorder.events[0].code, 101);
  EXPECT_EQ(target.recorder.events[0].senderActor, 0) << "the relay carries the kick out";
  // The options say Others, yet the named target narrows that down: the rogue is one of the others
  // and must hear nothing.
  EXPECT_TRUE(rogue.recorder.events.empty());
}

TEST(RoomServer, MasterOnlyMethodsAreRefusedFromOthers) {
  ServerSettings settings;
  settings.masterOnlyMethods = {"RPCMatchState"};
  Harness h({}, 1, settings);
  TestClient& master = h.inRoom("master", "r");
  TestClient& other = h.inRoom("other", "r");
  int calls = 0;
  for (TestClient* c : {&master, &other}) {
    c->client->addSceneView(1)->addMethod(
        "RPCMatchState", [&](std::span<const Value>, const MessageInfo&) { ++calls; });
  }
  other->rpc(1, "RPCMatchState", RpcTarget::Others, {Value(1)});
  h.run(0.2);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(other.recorder.lastError, ErrorCode::NotAllowed);
  // AllViaServer brings the call back to the master as well, so both handlers run and calls
  // reaches 2.
  master->rpc(1, "RPCMatchState", RpcTarget::AllViaServer, {Value(1)});
  h.run(0.2);
  EXPECT_EQ(calls, 2);
}

TEST(RoomServer, RoomWideMethodsAreRefusedWithANarrowerTarget) {
  ServerSettings settings;
  settings.roomWideMethods = {"SyncDamage"};
  Harness h({}, 1, settings);
  TestClient& shooter = h.inRoom("shooter", "r");
  TestClient& victim = h.inRoom("victim", "r");
  TestClient& watcher = h.inRoom("watcher", "r");
  int calls = 0;  // on the two other clients
  shooter->addSceneView(1)->addMethod("SyncDamage",
                                      [](std::span<const Value>, const MessageInfo&) {});
  for (TestClient* c : {&victim, &watcher}) {
    c->client->addSceneView(1)->addMethod(
        "SyncDamage", [&](std::span<const Value>, const MessageInfo&) { ++calls; });
  }
  // A hit sent to one client alone would kill only that client's copy.
  struct Case {
    RpcTarget target;
    bool relayed;
  };
  // Player reaches one client and Others leaves out the sender. AllBuffered is refused as well: of
  // the targets tried, those that go to all through the server are the ones let through.
  const Case cases[] = {{RpcTarget::Player, false},
                        {RpcTarget::Others, false},
                        {RpcTarget::AllBuffered, false},
                        {RpcTarget::AllViaServer, true},
                        {RpcTarget::AllBufferedViaServer, true}};
  for (const Case& c : cases) {
    // Both are cleared, so that a call or refusal from the case before cannot pass for this one's.
    calls = 0;
    shooter.recorder.lastError = ErrorCode::None;
    if (c.target == RpcTarget::Player) {
      shooter->rpc(1, "SyncDamage", victim->localPlayer()->actorNumber, {Value(10.0f)});
    } else {
      shooter->rpc(1, "SyncDamage", c.target, {Value(10.0f)});
    }
    h.run(0.2);
    // The victim and the watcher count one call each, giving 2 when relayed and 0 when refused;
    // the shooter's own handler does not count.
    EXPECT_EQ(calls, c.relayed ? 2 : 0) << static_cast<int>(c.target);
    EXPECT_EQ(shooter.recorder.lastError == ErrorCode::NotAllowed, !c.relayed)
        << static_cast<int>(c.target);
  }
  EXPECT_TRUE(h.log.contains("SyncDamage must go to the whole room through the server"));
}

TEST(RoomServer, StreamsAndObjectsOnlyFromTheirOwner) {
  Harness h;
  TestClient& owner = h.inRoom("owner", "r");
  TestClient& watcher = h.inRoom("watcher", "r");
  std::int32_t viewId = owner->instantiate("Player", {0, 0, 0}, {1, 0, 0, 0});
  h.run(0.2);
  int reads = 0;
  watcher->view(viewId)->setSerializer([&](NetworkStream&, const MessageInfo&) { ++reads; });
  watcher->addSceneView(5)->setSerializer([&](NetworkStream&, const MessageInfo&) { ++reads; });
  RawClient& raw = rawInRoom(h, "r");
  raw.send(StreamUpdate{viewId, {Value(Vector3{100, 0, 0})}}, Channel::Unreliable);
  raw.send(StreamUpdate{5, {Value(1)}}, Channel::Unreliable);  // a scene view: the master's
  std::int32_t rawActor = raw.last<JoinedRoom>()->localActor;
  // An actor's view ids start from its number times viewsPerActor, so this id lies in the owner's
  // range and is not the raw client's to use.
  raw.send(Instantiate{owner->localPlayer()->actorNumber * viewsPerActor + 500,
                       "Player",
                       {},
                       {1, 0, 0, 0},
                       0,
                       false,
                       {}});
  // Here the id does come from the sender's own range, so the case turns on the flag set to true,
  // which was false above.
  raw.send(Instantiate{rawActor * viewsPerActor + 1, "Bot", {}, {1, 0, 0, 0}, 0, true, {}});
  raw.send(Destroy{viewId});
  h.run(0.3);
  EXPECT_EQ(reads, 0);
  // The two views are the owner's object and scene view 5: neither forged object was added, and
  // the forged destroy took nothing away.
  EXPECT_EQ(watcher->viewCount(), 2u);
  EXPECT_NE(watcher->view(viewId), nullptr);
  // Two stream updates, two instantiates and one destroy make five refusals.
  EXPECT_EQ(h.server.counters().refused, 5u);
  EXPECT_FALSE(raw.closed);
}

// Ten writes a second stay ten at any frame rate; a long frame skips the
// writes it missed instead of sending them in one burst.
TEST(RoomServer, StreamWritesKeepTheirRateAtAnyFrameRate) {
  // These rates do not all divide evenly into a tenth of a second. A timer restarted at each write
  // would drift: at 33 frames a second it would wait 4 frames, about 0.121 s, and reach some 82
  // writes in ten seconds instead of 100.
  for (double fps : {60.0, 45.0, 33.0, 144.0}) {
    Harness h;
    TestClient& owner = h.inRoom("owner", "r");
    std::int32_t viewId = owner->instantiate("Player", {0, 0, 0}, {1, 0, 0, 0});
    int writes = 0;
    owner->view(viewId)->setSerializer([&](NetworkStream& stream, const MessageInfo&) {
      ++writes;
      stream.sendNext(Value(1));
    });
    h.run(10.0, 1.0 / fps);
    // Ten seconds at ten writes a second make 100; one more or less is allowed for where the first
    // and last write fall.
    EXPECT_NEAR(writes, 100, 1) << fps << " frames a second";
    writes = 0;
    // A single frame of half a second spans five write intervals but may produce one write only.
    h.run(0.5, 0.5);
    EXPECT_EQ(writes, 1) << fps << " frames a second";
  }
}

TEST(RoomServer, RoomLimitsAreEnforced) {
  ServerSettings settings;
  settings.maxRoomProperties = 3;
  settings.maxBufferedPerRoom = 2;
  Harness h({}, 1, settings);
  TestClient& a = h.inRoom("a", "r");
  TestClient& b = h.inRoom("b", "r");
  int atB = 0;
  a->addSceneView(1)->addMethod("M", [](std::span<const Value>, const MessageInfo&) {});
  b->addSceneView(1)->addMethod("M", [&](std::span<const Value>, const MessageInfo&) { ++atB; });
  // Four keys against a limit of three: the write is refused as a whole, so not even k1 to k3 may
  // show up at b.
  a->setRoomProperties(Hashtable{{"k1", 1}, {"k2", 2}, {"k3", 3}, {"k4", 4}});
  for (int i = 0; i < 3; ++i) a->rpc(1, "M", RpcTarget::OthersBuffered);
  h.run(0.2);
  EXPECT_EQ(a.recorder.lastError, ErrorCode::LimitReached);
  EXPECT_TRUE(b->currentRoom()->customProperties.empty());
  // Past the buffer limit a call still reaches the room, but no later joiner.
  EXPECT_EQ(atB, 3);
  // Three buffered calls were sent and two kept; the third was relayed to b but left out of the
  // buffer.
  EXPECT_EQ(h.server.bufferedCount("1.0", "r"), 2u);
  EXPECT_TRUE(h.log.contains("Buffer of room \"r\" is full: M from actor 1 not buffered"));
  // The id comes back at once, before the server has judged the object. The buffer is already
  // full, so the refusal arrives during the next run and the sender's copy has to go again.
  EXPECT_EQ(a->instantiate("Player", {}, {1, 0, 0, 0}), 1001);
  h.run(0.2);
  EXPECT_EQ(b->view(1001), nullptr);  // an object no later joiner could see is refused
  EXPECT_EQ(a->view(1001), nullptr);  // and taken back from its sender
  // A new joiner takes the room's state from the server, which shows that nothing of the refused
  // property write was kept there.
  TestClient& c = h.inRoom("c", "r");
  EXPECT_TRUE(c->currentRoom()->customProperties.empty());
}

TEST(RoomServer, ServerTimeWrapsAsAnInt32) {
  engine::FakeClock clock;
  LoopbackNetwork network(clock);
  auto transport = network.listen();
  ServerSettings settings;
  // The time starts 500 ms below the largest 32-bit value. Advancing by 1000 ms uses 500 to reach
  // it, one to wrap to -2147483648 and the other 499 to count up from there.
  settings.serverTimeOrigin = 2147483647LL - 500;
  RoomServer server(*transport, clock, settings);
  EXPECT_EQ(server.serverTime(), 2147483647 - 500);
  clock.advance(1.0);
  EXPECT_EQ(server.serverTime(), -2147483648 + 499);
}

}  // namespace
}  // namespace zorn::net
