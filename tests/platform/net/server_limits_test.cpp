// What a hostile or broken client can make the relay spend: each limit
// refuses, drops or disconnects with a reason, and the rest of the server
// carries on.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/net/room_server.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::net {
namespace {

using testing::Harness;
using testing::RawClient;
using testing::rawHello;
using testing::rawInRoom;
using testing::roomStillRelays;
using testing::TestClient;

// Runs a relay server in a Harness, pushes it past one limit at a time, and checks both the
// refusal and what still works afterwards. Settings are filled in before the Harness is built from
// them, then clients send messages and h.run lets time pass so the server can act on them. Raw
// clients send whatever a test picks, while TestClients stand for ordinary players whose room must
// keep relaying. Results are read from the messages a raw client received, its closedReason, the
// server's counters and the log, so a check placed before the matching h.run would see old state.
std::int32_t actorOf(const RawClient& raw) {
  const JoinedRoom* joined = raw.last<JoinedRoom>();
  return joined ? joined->localActor : 0;
}

// The size covers the string argument alone; the encoded call is somewhat larger, so the byte sums
// in the tests below are lower bounds.
CallMethod bigCall(std::size_t bytes, RpcTarget target = RpcTarget::Others) {
  return CallMethod{1, "M", target, 0, {Value(std::string(bytes, 'x'))}};
}

// Counts entries, not occurrences: an entry that holds the text twice still adds one.
std::size_t countLines(const engine::LogCapture& log, const std::string& text) {
  std::size_t n = 0;
  for (const auto& entry : log.entries()) n += entry.message.find(text) != std::string::npos;
  return n;
}

// One row of the table below: configure changes the settings before the server exists, act
// misbehaves from a client already in room "r", and reason need only be a part of the close
// reason.
struct DropCase {
  const char* what;
  std::function<void(ServerSettings&)> configure;
  std::function<void(Harness&, RawClient&)> act;
  const char* reason;
};

TEST(ServerLimits, ClientOverALimitIsDisconnectedWithItsReasonAndTheRoomCarriesOn) {
  const std::vector<DropCase> cases = {
      {"byte rate",
       [](ServerSettings& s) {
         s.limits.bytesPerSecond = 20000;
         s.limits.byteBurst = 40000;
       },
       [](Harness& h, RawClient& r) {
         // 20 calls of 4000 bytes make 80000 at once, twice the burst of 40000, and the 0.1 s run
         // earns back only about 2000 at this rate.
         for (int i = 0; i < 20; ++i) r.send(bigCall(4000));
         h.run(0.1);
       },
       "byte rate exceeded (limit 20000 bytes/s)"},
      {"lobby joins", [](ServerSettings&) {},
       [](Harness& h, RawClient& r) {
         // The raw client starts inside room "r", so it has to leave before it can ask for the
         // lobby.
         r.send(LeaveRoom{});
         for (int i = 0; i < 20; ++i) r.send(JoinLobby{});
         h.run(0.1);
       },
       "lobby join rate exceeded"},
      {"idle outside a room", [](ServerSettings& s) { s.limits.idleTimeout = 5.0; },
       [](Harness& h, RawClient& r) {
         r.send(LeaveRoom{});
         // Seven pings a second apart outlast the 5 s timeout with no gap longer than about a
         // second, so the case also shows that pings do not count as activity.
         for (int i = 0; i < 7; ++i) {
           r.send(Ping{i});
           h.run(1.0, 0.1);
         }
       },
       "idle for 5 s outside a room"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServerSettings settings;
    c.configure(settings);
    // A fresh server per case keeps the drop counter and the used-up budgets of one case out of
    // the next.
    Harness h({}, 1, settings);
    TestClient& a = h.inRoom("a", "r");
    TestClient& b = h.inRoom("b", "r");
    a->addSceneView(1);
    b->addSceneView(1);
    RawClient& raw = rawInRoom(h, "r");
    // Without this, a client turned away at the join could end up closed and hide that act never
    // ran inside a room.
    ASSERT_NE(raw.last<JoinedRoom>(), nullptr);
    c.act(h, raw);
    raw.poll();
    EXPECT_TRUE(raw.closed);
    EXPECT_NE(raw.closedReason.find(c.reason), std::string::npos) << raw.closedReason;
    EXPECT_TRUE(roomStillRelays(h, a, b));
    EXPECT_GE(h.server.counters().clientsDropped, 1u);
  }
}

// The first two silent connections take both pending places, so the third is turned away. The
// places come free again through helloTimeout, not through anything the silent clients do.
TEST(ServerLimits, ClientsThatNeverSayHelloCannotHoldTheServer) {
  ServerSettings settings;
  settings.limits.maxPendingHellos = 2;
  Harness h({}, 1, settings);
  std::vector<RawClient*> silent;
  for (int i = 0; i < 3; ++i) {
    silent.push_back(&h.addRaw());
    h.run(0.1);
  }
  EXPECT_FALSE(silent[0]->closed);
  EXPECT_TRUE(silent[2]->closed);
  EXPECT_EQ(silent[2]->closedReason, "too many pending handshakes");
  // An honest client still gets in once the silent ones time out.
  h.run(settings.helloTimeout + 0.5);
  EXPECT_TRUE(silent[0]->closed);
  TestClient& honest = h.connected("honest");
  EXPECT_TRUE(honest.recorder.saw("connected"));
}

// Fields not named here keep their defaults; a caller that needs more, such as property values,
// sets them on the result.
RoomOptions roomOptions(std::string name, std::vector<std::string> lobbyKeys = {},
                        bool cleanupOnLeave = true) {
  RoomOptions options;
  options.name = std::move(name);
  options.lobbyProperties = std::move(lobbyKeys);
  options.cleanupOnLeave = cleanupOnLeave;
  return options;
}

// A raw master in room "r": streams and calls of its own choosing.
RawClient& rawMaster(Harness& h, RoomOptions options = {}) {
  RawClient& master = rawHello(h, "master");
  // Replaces any name passed in, because the tests join this room as "r".
  options.name = "r";
  master.send(CreateRoom{options});
  // The room must exist before the caller adds members with rawInRoom.
  h.run(0.1);
  return master;
}

// Two stages against one client that stops reading: streams are shed while the connection
// survives, then calls fill its queue until it is cut off. A second member that reads normally
// shows that neither stage costs the others anything.
TEST(ServerLimits, StreamsToASlowReaderAreDroppedFirstThenItIsDisconnected) {
  ServerSettings settings;
  settings.limits.streamQueueBytes = 4000;
  settings.limits.maxQueuedBytes = 50000;
  Harness h({}, 1, settings);
  RawClient& master = rawMaster(h);
  RawClient& slow = rawInRoom(h, "r");
  RawClient& reader = rawInRoom(h, "r");
  // Set after the join, so the client is a full member before its queue starts to grow.
  slow.reading = false;
  // 40 streams of 500 bytes are 20000 in all: well over the 4000 allowed for queued streams, but
  // under the 50000 that would end the connection.
  for (int i = 0; i < 40; ++i) {
    master.send(StreamUpdate{1, {Value(std::string(500, 's'))}}, Channel::Unreliable);
    h.run(0.02);
  }
  EXPECT_GT(h.server.counters().streamsDropped, 0u);
  EXPECT_FALSE(slow.closed) << slow.closedReason;
  std::size_t streamsAtReader = 0;
  for (const auto& m : reader.received) streamsAtReader += std::holds_alternative<StreamData>(m);
  EXPECT_EQ(streamsAtReader, 40u);  // only the slow one misses them
  // 30 calls of 2000 bytes are 60000, which passes maxQueuedBytes even if no stream is left in the
  // queue.
  for (int i = 0; i < 30; ++i) {
    master.send(bigCall(2000));
    h.run(0.02);
  }
  // Reading resumes only now, so that the client can see that it was closed and why.
  slow.reading = true;
  slow.poll();
  EXPECT_TRUE(slow.closed);
  EXPECT_NE(slow.closedReason.find("too slow"), std::string::npos) << slow.closedReason;
  EXPECT_FALSE(reader.closed) << reader.closedReason;
}

TEST(ServerLimits, BufferIsCappedInBytesPerRoomAndPerSenderAndJoinersCannotMultiplyIt) {
  ServerSettings settings;
  settings.limits.maxBufferedBytesPerSender = 20000;
  settings.limits.maxBufferedBytesPerRoom = 30000;
  settings.limits.maxQueuedBytes = 100000;
  Harness h({}, 1, settings);
  RawClient& master = rawMaster(h, roomOptions("r", {}, false));
  RawClient& other = rawInRoom(h, "r");
  // 30000 bytes from one sender meet the 20000 cap. The lower bound of 15000 below shows that
  // calls are kept up to the cap rather than the whole buffer being thrown away.
  for (int i = 0; i < 30; ++i) master.send(bigCall(1000, RpcTarget::OthersBuffered));
  h.run(0.2);
  EXPECT_LE(h.server.bufferedBytes("1.0", "r"), 20000u);
  EXPECT_GT(h.server.bufferedBytes("1.0", "r"), 15000u);
  // The second sender has 20000 of its own, but the room has only about 10000 left, so here the
  // room cap is the one that bites.
  for (int i = 0; i < 30; ++i) other.send(bigCall(1000, RpcTarget::OthersBuffered));
  h.run(0.2);
  EXPECT_LE(h.server.bufferedBytes("1.0", "r"), 30000u);
  EXPECT_TRUE(h.log.contains("Buffer of room \"r\" is full"));
  // Every call still reached the room.
  std::size_t calls = 0;
  for (const auto& m : other.received) calls += std::holds_alternative<MethodCalled>(m);
  EXPECT_EQ(calls, 30u);
  // A joiner that joins and leaves without reading is cut off once its queue is full,
  // before the copies of the buffer add up.
  RawClient& churner = rawHello(h);
  churner.reading = false;
  // Twenty full copies of a buffer near 30000 bytes would be about 600000. The queue limit of
  // 100000 is passed at around the fourth copy, which is why the bound below can stay at 380000
  // with the earlier traffic included.
  for (int i = 0; i < 20; ++i) {
    churner.send(JoinRoom{"r", ""});
    churner.send(LeaveRoom{});
    h.run(0.05);
  }
  EXPECT_LE(h.network.stats().bytesToClients, 30000u * 6 + 200000u);
  churner.reading = true;
  churner.poll();
  EXPECT_TRUE(churner.closed);
  EXPECT_NE(churner.closedReason.find("too slow"), std::string::npos) << churner.closedReason;
  EXPECT_FALSE(master.closed);
}

TEST(ServerLimits, OneRoomOverItsTrafficLimitDoesNotStopAnother) {
  ServerSettings settings;
  settings.limits.roomBytesPerSecond = 50000;
  settings.limits.roomByteBurst = 50000;
  Harness h({}, 1, settings);
  RawClient& master = rawMaster(h);
  RawClient& member = rawInRoom(h, "r");
  TestClient& a = h.inRoom("a", "quiet");
  TestClient& b = h.inRoom("b", "quiet");
  a->addSceneView(1);
  b->addSceneView(1);
  // Streams and calls together come to 120000 bytes against a burst of 50000. The two are refused
  // differently: a stream is dropped and counted, while a call is answered with OperationFailed.
  for (int i = 0; i < 20; ++i) {
    master.send(StreamUpdate{1, {Value(std::string(3000, 's'))}}, Channel::Unreliable);
    master.send(bigCall(3000));
  }
  h.run(0.1);
  EXPECT_GT(h.server.counters().streamsDropped, 0u);
  ASSERT_NE(master.last<OperationFailed>(), nullptr);
  EXPECT_EQ(master.last<OperationFailed>()->message, "room traffic limit reached");
  EXPECT_TRUE(roomStillRelays(h, a, b));
  // The budget refills: the busy room is slowed, not shut.
  h.run(2.0);
  // Taken after the two seconds of refill, so nothing left over from the flood is counted and the
  // small call must add exactly one message.
  std::size_t before = member.received.size();
  master.send(bigCall(100));
  h.run(0.1);
  EXPECT_EQ(member.received.size(), before + 1);
}

TEST(ServerLimits, RepeatedLobbyJoinsGetOneListPerIntervalAndNobodyElseIsFlooded) {
  Harness h;
  TestClient& bystander = h.connected("bystander");
  bystander->joinLobby();
  h.inRoom("host", "r");
  // Lets the list caused by the new room "r" reach the bystander first; otherwise it could arrive
  // later and look like a result of the raw client's joins.
  h.run(1.5);
  auto lists = [](const TestClient& c) {
    return std::count(c.recorder.lines.begin(), c.recorder.lines.end(), "rooms");
  };
  const auto bystanderBefore = lists(bystander);
  RawClient& raw = rawHello(h);
  for (int i = 0; i < 4; ++i) raw.send(JoinLobby{});  // within the burst
  h.run(0.5);
  std::size_t rawLists = 0;
  for (const auto& m : raw.received) rawLists += std::holds_alternative<RoomList>(m);
  // Four joins inside half a second share one answer instead of getting a list each.
  EXPECT_EQ(rawLists, 1u);
  EXPECT_EQ(lists(bystander), bystanderBefore);
  EXPECT_FALSE(raw.closed);
}

struct PropertyCase {
  const char* what;
  Hashtable properties;
  const char* problem;
};

// The NUL key is built with an explicit length, since the plain literal would end at "a". The last
// case splits 1800 bytes over two keys, so it is the sum that is refused and not a single value.
TEST(ServerLimits, PropertiesAreCappedInBytesAndKeysMustBeClean) {
  const std::vector<PropertyCase> cases = {
      {"empty key", Hashtable{{"", 1}}, "empty property key"},
      {"long key", Hashtable{{std::string(4096, 'k'), 1}}, "property key of 4096 bytes"},
      {"NUL in key", Hashtable{{std::string("a\0b", 3), 1}}, "control character in property key"},
      {"large value", Hashtable{{"big", std::string(2000, 'v')}}, "property \"big\" of"},
      {"too much in all", Hashtable{{"p1", std::string(900, 'a')}, {"p2", std::string(900, 'b')}},
       "properties of"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    RawClient& raw = rawMaster(h);
    raw.send(SetProperties{actorOf(raw), c.properties});
    h.run(0.1);
    // Has to be an ASSERT, because the checks after it dereference the pointer.
    ASSERT_NE(raw.last<OperationFailed>(), nullptr);
    EXPECT_EQ(raw.last<OperationFailed>()->code, ErrorCode::LimitReached);
    EXPECT_NE(raw.last<OperationFailed>()->message.find(c.problem), std::string::npos)
        << raw.last<OperationFailed>()->message;
    // A refused write is not announced as a change, and it does not cost the client its
    // connection.
    EXPECT_EQ(raw.last<PropertiesChanged>(), nullptr);
    EXPECT_FALSE(raw.closed);
  }
}

TEST(ServerLimits, RoomAndLobbyPropertiesAreCappedSoTheRoomStaysJoinableAndListed) {
  Harness h;
  RawClient& master = rawMaster(h, roomOptions("r", {"L"}));
  // Room properties up to their cap: the join message must still fit.
  for (int i = 0; i < 40; ++i) {
    // Actor 0 addresses the room itself. Each round uses a new key, so the values add up to 36000
    // bytes instead of replacing one another.
    master.send(SetProperties{0, Hashtable{{"k" + std::to_string(i), std::string(900, 'r')}}});
  }
  master.send(SetProperties{0, Hashtable{{"L", std::string(1000, 'l')}}});
  h.run(0.2);
  ASSERT_NE(master.last<OperationFailed>(), nullptr);
  EXPECT_NE(master.last<OperationFailed>()->message.find("properties of"), std::string::npos);
  std::vector<RawClient*> players;
  // A join message also carries the players, so 30 members with 900 bytes each add up to another
  // 27000 bytes on top of the room's properties.
  for (int i = 0; i < 30; ++i) {
    RawClient& p = rawInRoom(h, "r");
    p.send(SetProperties{actorOf(p), Hashtable{{"me", std::string(900, 'p')}}});
    players.push_back(&p);
  }
  h.run(0.2);
  RawClient& last = rawInRoom(h, "r");
  ASSERT_NE(last.last<JoinedRoom>(), nullptr);
  // The master, the 30 players and the last joiner.
  EXPECT_EQ(last.last<JoinedRoom>()->players.size(), 32u);
  EXPECT_LE(encode(*last.last<JoinedRoom>()).size(), ServerLimits{}.maxSentMessageBytes);
}

TEST(ServerLimits, RoomListIsCutToFitOneMessage) {
  Harness h;
  // 120 rooms with 900 bytes of listed property each would need at least 108000 bytes. The checks
  // below want a shortened list that is still useful, not an empty one or a failed send.
  for (int i = 0; i < 120; ++i) {
    RawClient& host = rawHello(h, "host" + std::to_string(i));
    RoomOptions options = roomOptions("room-" + std::to_string(i), {"L"});
    options.properties.set("L", std::string(900, 'l'));
    host.send(CreateRoom{options});
  }
  h.run(0.2);
  RawClient& browser = rawHello(h, "browser");
  browser.send(JoinLobby{});
  h.run(0.2);
  const RoomList* list = browser.last<RoomList>();
  ASSERT_NE(list, nullptr);
  EXPECT_GT(list->rooms.size(), 30u);
  EXPECT_LT(list->rooms.size(), 120u);
  EXPECT_LE(encode(*list).size(), ServerLimits{}.maxSentMessageBytes);
}

struct NameCase {
  const char* what;
  std::string nickname;
  std::string appVersion;
};

TEST(ServerLimits, ControlCharactersInNamesAreRefused) {
  const std::vector<NameCase> cases = {
      {"newline nickname", "eve\nRelay server stopping", "1.0"},
      {"escape nickname", "eve\x1b[2J", "1.0"},
      {"bell nickname", "eve\a", "1.0"},
      {"version that spells another room key", "mallory", "1.0\nx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    RawClient& raw = rawHello(h, c.nickname, c.appVersion);
    EXPECT_TRUE(raw.closed);
    EXPECT_NE(raw.closedReason.find("control character in hello"), std::string::npos);
    // The refusal itself may be logged, but the client's raw newline or escape must not reach the
    // log, where it could pass for a separate line.
    for (const auto& entry : h.log.entries()) {
      EXPECT_EQ(entry.message.find('\n'), std::string::npos) << entry.message;
      EXPECT_EQ(entry.message.find('\x1b'), std::string::npos) << entry.message;
    }
  }
  Harness h;
  RawClient& raw = rawHello(h);
  // Room names are checked when the room is created, after a valid hello, so the client gets an
  // OperationFailed here instead of being disconnected.
  raw.send(CreateRoom{roomOptions("arena\r\nx")});
  h.run(0.1);
  ASSERT_NE(raw.last<OperationFailed>(), nullptr);
  EXPECT_EQ(raw.last<OperationFailed>()->message, "control character in the room name");
  EXPECT_EQ(h.server.roomCount(), 0u);
}

// Client a holds one of the four numbers throughout, which leaves three for twelve visitors, so
// numbers have to come round again. Relaying is checked on every visit because a reused number
// must work like a new one.
TEST(ServerLimits, ActorNumbersAreReusedOnceTheyRunOutAndMessagesStillFlow) {
  ServerSettings settings;
  settings.limits.maxActorNumber = 4;
  Harness h({}, 1, settings);
  TestClient& a = h.inRoom("a", "r");
  a->addSceneView(1);
  std::set<std::int32_t> seen;
  for (int i = 0; i < 12; ++i) {
    TestClient& b = h.inRoom("b" + std::to_string(i), "r");
    ASSERT_TRUE(b->inRoom());
    seen.insert(b->localPlayer()->actorNumber);
    b->addSceneView(1);
    EXPECT_TRUE(roomStillRelays(h, b, a));
    b->leaveRoom();
    // Gives the server time to handle the leave and free the number before the next visitor joins.
    h.run(0.2);
  }
  // The set is sorted, so rbegin is the highest number handed out.
  EXPECT_LE(*seen.rbegin(), 4);
  EXPECT_FALSE(seen.contains(a->localPlayer()->actorNumber));
}

TEST(ServerLimits, RepeatedRefusalsAreLoggedAFewTimesThenCounted) {
  Harness h;
  h.inRoom("a", "r");
  RawClient& raw = rawInRoom(h, "r");
  for (int i = 0; i < 500; ++i) {
    raw.send(StreamUpdate{5555, {Value(1)}}, Channel::Unreliable);  // a view it does not own
  }
  h.run(0.2);
  const ServerLimits limits;
  // The log stops at the per-window allowance while the refused counter goes on to the full 500.
  EXPECT_EQ(countLines(h.log, "Refused stream for view 5555"), limits.refusalLinesPerWindow);
  EXPECT_EQ(h.server.counters().refused, 500u);
  // Waits out the window; the next refusal then comes in a new one, and the log must sum up what
  // was held back.
  h.run(limits.refusalLogWindow);
  raw.send(StreamUpdate{5555, {Value(1)}}, Channel::Unreliable);
  h.run(0.1);
  // 500 refusals less the lines already written. The fixed 495 means a default of 5 lines per
  // window, so changing that default means changing this text.
  EXPECT_TRUE(h.log.contains("495 more refusals of client"));
}

}  // namespace
}  // namespace zorn::net
