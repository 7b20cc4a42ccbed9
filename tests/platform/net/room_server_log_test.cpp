/*
 * Checks what the server writes to its log and how it counts refusals. Both tests play a short
 * session with harness clients; one then looks for exact Info lines, the other compares the
 * refusal counters with a map keyed by rule.
 */
#include "platform/engine/log.h"
#include "platform/net/room_server.h"
#include "tests/platform/net/net_harness.h"

#include <gtest/gtest.h>

namespace zorn::net {
namespace {

using testing::Harness;
using testing::TestClient;

// An operator follows players through the log by nickname and actor.
TEST(RoomServerLog, NamesWhoJoinsAndLeavesWhichRoom) {
  Harness h;
  TestClient& host = h.inRoom("host", "arena");
  TestClient& guest = h.inRoom("guest", "arena");
  guest->leaveRoom();
  h.run(0.2);
  host->leaveRoom();
  h.run(0.2);
  // Each line is searched for on its own, so their order is not checked. The counts are those
  // after the event: the guest's leaving reports 1 player left.
  for (const char* line : {
           R"(Client 1 is "host" (app version "1.0"))",
           R"(Room "arena" created by client 1 ("host"), up to 32 players)",
           R"(Actor 1 ("host") joined room "arena" (1 of 32 players))",
           R"(Actor 2 ("guest") joined room "arena" (2 of 32 players))",
           R"(Actor 2 ("guest") left room "arena" (1 players left))",
           R"(Actor 1 ("host") left room "arena" (0 players left))",
           R"(Room "arena" closed: its last player left)",
       }) {
    EXPECT_TRUE(h.log.contains(engine::LogLevel::Info, line)) << line;
  }
}

TEST(RoomServerLog, CountsRefusalsByTheRuleThatRefused) {
  ServerSettings settings;
  settings.masterOnlyMethods = {"RPCMatchState"};
  Harness h({}, 1, settings);
  RoomOptions locked;
  locked.password = "hunter2";
  h.inRoom("master", "r", locked);
  TestClient& other = h.inRoom("other", "r", locked);
  other.client->addSceneView(1);
  // The first player in is the master, so both calls from other break the master-only rule.
  for (int i = 0; i < 2; ++i) other->rpc(1, "RPCMatchState", RpcTarget::Others, {Value(1)});
  TestClient& guesser = h.connected("guesser");
  guesser->joinRoom("r", "hunter3");
  h.run(0.3);
  const ServerCounters& counters = h.server.counters();
  EXPECT_EQ(counters.refused, 3u);
  // The comparator is part of the map's type and has to match that of refusedByRule for the two to
  // compare.
  const std::map<std::string, std::uint64_t, std::less<>> expected = {
      {"call method", 2}, {"join room: wrong password", 1}};
  EXPECT_EQ(counters.refusedByRule, expected);
}

}  // namespace
}  // namespace zorn::net
