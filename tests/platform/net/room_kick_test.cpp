// The relay carries out the master's kick: the player hears it from the
// server, is out of the room at once and cannot come back into it while it
// lasts; nobody else can kick, and no client can pass for the server.

#include <gtest/gtest.h>

#include "platform/net/room_server.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::net {
namespace {

using testing::Harness;
using testing::TestClient;

constexpr std::uint8_t kKickCode = 101;

EventOptions KickOf(std::int32_t actor) {
  EventOptions options;
  options.targetActors = {actor};
  return options;
}

struct KickRoom {
  Harness h;
  TestClient& master = h.inRoom("ann", "r");
  TestClient& bob = h.inRoom("bob", "r");
  TestClient& cid = h.inRoom("cid", "r");
  std::int32_t Actor(TestClient& c) { return c->localPlayer()->actorNumber; }
};

TEST(RoomKick, TheMastersKickRemovesThePlayerInTheServersNameAndKeepsHimOut) {
  KickRoom room;
  Harness& h = room.h;
  room.master->raiseEvent(kKickCode, Value(), KickOf(room.Actor(room.bob)));
  h.run(0.3);
  ASSERT_EQ(room.bob.recorder.events.size(), 1u);
  EXPECT_EQ(room.bob.recorder.events[0].senderActor, 0) << "the server's word, not the master's";
  EXPECT_FALSE(room.bob->inRoom());
  EXPECT_TRUE(room.bob.recorder.saw("left"));
  EXPECT_TRUE(room.cid.recorder.saw("leave bob"));
  EXPECT_TRUE(room.cid.recorder.events.empty()) << "nobody else hears the kick";
  EXPECT_TRUE(h.log.contains("kicked from room \"r\" by the master client"));

  // Back by name, by a random join, and from a new connection with the same
  // user id: each is refused; someone else still gets in.
  room.bob->joinRoom("r");
  h.run(0.3);
  EXPECT_EQ(room.bob.recorder.lastError, ErrorCode::NotAllowed);
  EXPECT_FALSE(room.bob->inRoom());
  room.bob->joinRandomRoom();
  h.run(0.3);
  EXPECT_FALSE(room.bob->inRoom());
  room.bob->disconnect();
  h.run(0.3);
  TestClient& again = h.addClient("bob");
  again->connect();
  h.run(0.5);
  again->joinRoom("r");
  h.run(0.3);
  EXPECT_FALSE(again->inRoom());
  EXPECT_TRUE(h.log.contains("Refused join of room \"r\" by \"bob\": kicked from this room"));
  EXPECT_EQ(h.server.counters().refusedByRule.at("join room: kicked"), 2u);
  TestClient& dan = h.inRoom("dan", "r");
  EXPECT_TRUE(dan->inRoom());
}

TEST(RoomKick, NoOneButTheMasterKicksAndAKickNamesItsPlayers) {
  KickRoom room;
  Harness& h = room.h;
  struct Case {
    const char* what;
    TestClient* from;
    EventOptions options;
  };
  const std::int32_t master = room.Actor(room.master);
  const std::int32_t cid = room.Actor(room.cid);
  EventOptions everyone;
  everyone.receivers = EventReceivers::All;
  for (const Case& c : {Case{"another player's kick", &room.bob, KickOf(cid)},
                        Case{"a kick of the master by another", &room.bob, KickOf(master)},
                        Case{"the master's kick of nobody", &room.master, everyone},
                        Case{"the master's kick of itself", &room.master, KickOf(master)}}) {
    SCOPED_TRACE(c.what);
    c.from->recorder.lastError = ErrorCode::None;
    (*c.from)->raiseEvent(kKickCode, Value(), c.options);
    h.run(0.3);
    EXPECT_EQ(c.from->recorder.lastError, ErrorCode::NotAllowed);
    for (TestClient* member : {&room.master, &room.bob, &room.cid}) {
      EXPECT_TRUE((*member)->inRoom());
      EXPECT_TRUE(member->recorder.events.empty());
    }
  }
  EXPECT_TRUE(h.log.contains("event 101 is for the master client only"));
  EXPECT_TRUE(h.log.contains("event 101 is a kick and names no player"));
  // Other events stay free for everyone.
  room.bob->raiseEvent(7, Value(1), KickOf(cid));
  h.run(0.3);
  ASSERT_EQ(room.cid.recorder.events.size(), 1u);
  EXPECT_EQ(room.cid.recorder.events[0].senderActor, room.Actor(room.bob));
}

}  // namespace
}  // namespace zorn::net
