// Room keys that only the master client writes: the relay refuses them from
// anyone else, and a client drops such a change that a relay without the
// list let through.

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/net/room_server.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::net {
namespace {

using testing::Harness;
using testing::TestClient;

// The list goes to the server alone and the clients keep their default settings, so the refusal is
// the relay's work.
TEST(MasterRoomKeys, TheRelayRefusesThemFromAnyoneButTheMaster) {
  ServerSettings settings;
  settings.masterOnlyRoomKeys = {"RoomTime", "TimeRoom"};
  Harness h({}, 1, settings);
  // The first client into a room creates it and is its master; the second joins it.
  TestClient& master = h.inRoom("master", "r");
  TestClient& other = h.inRoom("other", "r");
  master->setRoomProperties(Hashtable{{"RoomTime", 5.0f}});
  h.run(0.2);
  ASSERT_EQ(other->currentRoom()->customProperties.get("RoomTime"), Value(5.0f));

  struct Case {
    const char* what;
    Hashtable write;
  };
  // A single listed key refuses the whole write: in the second case Free must stay unset too, and
  // RoomTime keeps the master's 5.
  for (const Case& c : {Case{"a master key alone", Hashtable{{"TimeRoom", 0}}},
                        Case{"a master key among free ones",
                             Hashtable{{"RoomTime", 1.0f}, {"Free", 1}}}}) {
    SCOPED_TRACE(c.what);
    // The recorder keeps the last error, so without this reset the first case's refusal would
    // satisfy the second.
    other.recorder.lastError = ErrorCode::None;
    other->setRoomProperties(c.write);
    h.run(0.2);
    EXPECT_EQ(other.recorder.lastError, ErrorCode::NotAllowed);
    EXPECT_EQ(master->currentRoom()->customProperties.get("RoomTime"), Value(5.0f));
    EXPECT_TRUE(master->currentRoom()->customProperties.get("TimeRoom").isNull());
    EXPECT_TRUE(master->currentRoom()->customProperties.get("Free").isNull());
  }
  EXPECT_TRUE(h.log.contains("room property \"TimeRoom\" is for the master client only"));

  // Other keys stay free for everyone.
  other->setRoomProperties(Hashtable{{"Free", 2}});
  h.run(0.2);
  EXPECT_EQ(master->currentRoom()->customProperties.get("Free"), Value(2));
}

// Here the relay has no list and passes the write on; only third holds one and has to filter what
// it receives.
TEST(MasterRoomKeys, AClientDropsThemFromAnyoneButTheMaster) {
  Harness h;
  TestClient& master = h.inRoom("master", "r");
  TestClient& other = h.inRoom("other", "r");
  TestClient& third = h.inRoom("third", "r");
  // Set after joining but before the first write, so the client has to consult its settings when a
  // change arrives.
  third->settings().masterOnlyRoomKeys = {"RoomTime"};
  master->setRoomProperties(Hashtable{{"RoomTime", 5.0f}});
  h.run(0.2);
  EXPECT_EQ(third->currentRoom()->customProperties.get("RoomTime"), Value(5.0f));
  // Unlike the relay, the client drops just the listed key: from this one write third takes Free
  // and keeps RoomTime at 5.
  other->setRoomProperties(Hashtable{{"RoomTime", 1.0f}, {"Free", 3}});
  h.run(0.2);
  EXPECT_EQ(third->currentRoom()->customProperties.get("RoomTime"), Value(5.0f));
  EXPECT_EQ(third->currentRoom()->customProperties.get("Free"), Value(3));
  // other was second into the room, hence actor 2.
  EXPECT_TRUE(h.log.contains("Room property \"RoomTime\" from actor 2 ignored"));
}

}  // namespace
}  // namespace zorn::net
