/*
 * Checks the choice between serving a join here and sending the player to another relay, and the
 * parsing of Redis addresses. ListedRelays stands in for the shared directory: a test fills in its
 * remote rooms and less loaded server, passes it to joinElsewhere or randomJoinElsewhere, then
 * compares the returned redirect with the tickets recorded in issued. No server or network runs
 * here. The last test feeds strings straight to the address parsers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/net/redis_connection.h"
#include "platform/net/room_redirect.h"

namespace zorn::net {
namespace {

// Other relays as the shared store would list them; tickets numbered.
class ListedRelays final : public RoomDirectory {
 public:
  void publish(const std::string&, std::vector<DirectoryRoom>, LobbyStats) override {}
  std::vector<RoomSummary> rooms(std::string_view) const override { return {}; }
  LobbyStats presence() const override { return {}; }
  std::uint64_t revision() const override { return 0; }
  std::vector<RemoteRoom> remoteRooms(std::string_view) const override { return remote; }
  std::optional<DirectoryServer> lessLoadedServer() const override { return lessLoaded; }
  // Records the ticket before numbering it, so "t1" belongs to issued[0]. With storeUp false
  // nothing is recorded and the empty result plays a store that cannot be reached.
  std::optional<std::string> issueTicket(const JoinTicket& admits) override {
    if (!storeUp) return std::nullopt;
    issued.push_back(admits);
    return "t" + std::to_string(issued.size());
  }

  std::vector<RemoteRoom> remote;
  std::optional<DirectoryServer> lessLoaded;
  bool storeUp = true;
  std::vector<JoinTicket> issued;
};

// The last number is the load that a random join weighs: a loadHere of 2 beats both relays, while
// 10 beats kBusy's 40 but loses to kQuiet's 3.
const DirectoryServer kBusy{"busy", "local", "127.0.0.1:7001", 40};
const DirectoryServer kQuiet{"quiet", "local", "127.0.0.1:7002", 3};

// The room size is fixed at 8, so passing 8 players makes a full room. GameMode is TDM throughout,
// which a filter for DM cannot match.
RoomSummary Listed(const std::string& name, std::uint8_t players, bool open = true,
                   bool password = false) {
  return RoomSummary{name, players,  8,
                     open, password, Hashtable{{"GameMode", Value(std::string("TDM"))}}};
}

// Starts out with "here" and no room. The issued ticket must carry the target's relay and room
// instead, such as "busy" and "open", while the nickname passes through unchanged.
JoinTicket Joiner() {
  return JoinTicket{"here", "1.0", {}, "Ada", "u1"};
}

TEST(RoomRedirect, ANamedRoomOfAnotherRelayIsJoinedThereWithATicketForThatPlayerAndRoom) {
  ListedRelays relays;
  relays.remote = {
      {kBusy, Listed("open", 2)}, {kBusy, Listed("closed", 2, false)}, {kQuiet, Listed("full", 8)}};
  JoinElsewhere open = joinElsewhere(relays, Joiner(), "open");
  ASSERT_TRUE(open.redirect);
  EXPECT_EQ(open.redirect->address, kBusy.address);
  EXPECT_EQ(open.redirect->operation, Operation::JoinRoom);
  EXPECT_EQ(open.redirect->ticket, "t1");
  ASSERT_EQ(relays.issued.size(), 1u);
  EXPECT_EQ(relays.issued[0].relay, "busy");
  EXPECT_EQ(relays.issued[0].room, "open");
  EXPECT_EQ(relays.issued[0].nickname, "Ada");

  struct Case {
    const char* room;
    ErrorCode code;
  };
  // A closed or full room elsewhere answers with its own code; a name listed nowhere leaves the
  // code at None, since no other relay has a say about it.
  for (const Case& c : {Case{"closed", ErrorCode::RoomClosed}, Case{"full", ErrorCode::RoomFull},
                        Case{"nowhere", ErrorCode::None}}) {
    JoinElsewhere answer = joinElsewhere(relays, Joiner(), c.room);
    EXPECT_FALSE(answer.redirect) << c.room;
    EXPECT_EQ(answer.code, c.code) << c.room;
  }
  // The room is still listed as open, but without a ticket there must be no redirect, and the
  // reason comes back in problem.
  relays.storeUp = false;
  JoinElsewhere down = joinElsewhere(relays, Joiner(), "open");
  EXPECT_FALSE(down.redirect);
  EXPECT_EQ(down.problem, "the room directory is unreachable");
}

TEST(RoomRedirect, ARandomJoinGoesToTheLeastLoadedRelayWithARoomOrForANewOne) {
  JoinRandom any;
  JoinRandom createIfNone;
  createIfNone.createIfNone = true;
  JoinRandom deathmatch;
  deathmatch.filter = Hashtable{{"GameMode", Value(std::string("DM"))}};
  deathmatch.createIfNone = true;

  struct Case {
    const char* what;
    // Held by reference, so the JoinRandom objects above have to outlive the list of cases.
    const JoinRandom& join;
    bool matchHere;
    std::int32_t loadHere;
    std::optional<Operation> redirected;  // none: served here
    std::string address;
  };
  const std::vector<Case> cases = {
      {"no room here: the quieter relay's room", any, false, 10, Operation::JoinRoom,
       kQuiet.address},
      {"a room here and this relay is quieter", any, true, 2, std::nullopt, ""},
      {"a room here but another relay is quieter", any, true, 10, Operation::JoinRoom,
       kQuiet.address},
      {"no room takes the filter: a new room on the least loaded relay", deathmatch, false, 10,
       Operation::JoinRandom, kQuiet.address},
  };
  for (const Case& c : cases) {
    ListedRelays relays;
    // The room with a password also sits on the quiet relay, yet a random join must pass it over:
    // the ticket is expected to name "b".
    relays.remote = {{kBusy, Listed("a", 1)},
                     {kQuiet, Listed("b", 1)},
                     {kQuiet, Listed("private", 1, true, true)}};
    relays.lessLoaded = kQuiet;
    JoinElsewhere answer = randomJoinElsewhere(relays, Joiner(), c.join, c.matchHere, c.loadHere);
    // Asserted, because the checks below dereference the redirect; a case served here stops at the
    // continue.
    ASSERT_EQ(answer.redirect.has_value(), c.redirected.has_value()) << c.what;
    if (!c.redirected) continue;
    EXPECT_EQ(answer.redirect->operation, *c.redirected) << c.what;
    EXPECT_EQ(answer.redirect->address, c.address) << c.what;
    // A new room's ticket names no room: the relay it admits to decides.
    EXPECT_EQ(relays.issued.at(0).room, *c.redirected == Operation::JoinRoom ? "b" : "") << c.what;
  }
  // Nothing anywhere and nothing to create: refused here as before.
  ListedRelays empty;
  // A less loaded relay alone is no reason to redirect: without createIfNone there is no room to
  // send the player to.
  empty.lessLoaded = kQuiet;
  EXPECT_FALSE(randomJoinElsewhere(empty, Joiner(), any, false, 10).redirect);
  EXPECT_TRUE(randomJoinElsewhere(empty, Joiner(), createIfNone, false, 10).redirect);
}

TEST(RedisUrl, OnlyAnIpv4LiteralAndAPortAreTaken) {
  struct Case {
    const char* url;
    bool taken;
  };
  for (const Case& c :
       {Case{"redis://127.0.0.1:6379", true}, Case{"127.0.0.1:6379", true},
        Case{"redis://10.1.2.3:1", true}, Case{"redis://localhost:6379", false},
        Case{"redis://cache.example.org:6379", false}, Case{"redis://127.0.0.1", false},
        Case{"redis://127.0.0.1:0", false}, Case{"redis://127.0.0.1:70000", false},
        Case{"redis://127.0.0.1:6379x", false}, Case{"redis://[::1]:6379", false},
        Case{"", false}}) {
    const ParsedRedisUrl parsed = parseRedisUrl(c.url);
    EXPECT_EQ(parsed.endpoint.has_value(), c.taken) << c.url << ": " << parsed.problem;
    // The problem text is empty exactly when an endpoint is returned, so either one tells success
    // from failure.
    EXPECT_EQ(parsed.problem.empty(), c.taken) << c.url;
  }
  EXPECT_EQ(parseRedisUrl("redis://127.0.0.1:6380").endpoint->port, 6380);
  // The scheme is for parseRedisUrl alone; the plain endpoint parser refuses the same string.
  EXPECT_FALSE(parseIpv4Endpoint("redis://127.0.0.1:6380").endpoint);
}

}  // namespace
}  // namespace zorn::net
