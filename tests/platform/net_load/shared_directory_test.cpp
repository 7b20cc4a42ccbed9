// Two `zorn server` processes sharing one Redis as their room directory: a
// room made on one is listed and joined from the other (the join goes there
// with a one-time ticket), a random join lands on the relay that has a room,
// a forged or reused ticket is refused, a killed relay's rooms leave the
// list within its time to live, a kicked player stays out whatever relay he
// comes through, and a device is the same user on every relay.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "tests/platform/net_load/shared_directory_fixture.h"

namespace zorn::net {
namespace {

using testing::DirectoryPlayer;
using testing::pollUntil;
using testing::SharedDirectoryTest;

// Four seats are more than the tests fill, so a refused join is not a matter of a full room.
// GameMode is set as a property and also named in lobbyProperties; the first test reads it back
// from the room list.
RoomOptions FarRoom() {
  RoomOptions options;
  options.name = "far";
  options.maxPlayers = 4;
  options.properties = Hashtable{{"GameMode", Value(std::string("TDM"))}};
  options.lobbyProperties = {"GameMode"};
  return options;
}

// A client that speaks the protocol itself, to show the relay what a
// modified client could: any ticket, any name.
class TicketShower {
 public:
  TicketShower(const std::string& address, const std::string& nickname) {
    EnetClientSettings settings;
    settings.address = address;
    transport_ = std::move(EnetClientTransport::open(settings).transport);
    // next() uses transport_ without checking it, so with no transport the Hello is left out and
    // welcomed_ stays false.
    if (!transport_) return;
    welcomed_ = next([](const Message& m) { return std::holds_alternative<Welcome>(m); },
                     Hello{protocolVersion, "1.0", nickname, {}})
                    .has_value();
  }
  bool welcomed() const { return welcomed_; }

  // The relay's answer to a join: joined, refused or sent elsewhere.
  std::optional<Message> join(const Message& request) {
    // Each of these three kinds ends the wait, and the caller tells them apart. Other messages
    // that arrive meanwhile are dropped, and the result is empty when none of the three comes
    // before the deadline.
    return next(
        [](const Message& m) {
          return std::holds_alternative<JoinedRoom>(m) ||
                 std::holds_alternative<OperationFailed>(m) ||
                 std::holds_alternative<JoinRedirect>(m);
        },
        request);
  }

 private:
  template <typename Wanted>
  std::optional<Message> next(Wanted wanted, const Message& request) {
    // Keeps the request to a single sending, however many passes the wait takes.
    bool sent = false;
    std::optional<Message> answer;
    auto send = [&] {
      if (!sent && transport_->isConnected()) {
        transport_->send(Channel::Reliable, encode(request));
        sent = true;
      }
    };
    pollUntil(
        [&] {
          // Needed besides the Connected event below: a join goes out on a link that the Hello
          // already brought up, so no new Connected event would trigger it.
          send();
          events_.clear();
          transport_->poll(events_);
          for (TransportEvent& event : events_) {
            if (event.kind == TransportEvent::Kind::Connected) send();
            // The first wanted message is the answer; whatever follows it in the same batch is
            // skipped.
            if (event.kind != TransportEvent::Kind::Received || answer) continue;
            Decoded decoded = decode(event.data);
            // Data that does not decode is ignored, and the wait goes on.
            if (decoded.ok() && wanted(*decoded.message)) answer = std::move(decoded.message);
          }
        },
        [&] { return answer.has_value(); });
    return answer;
  }

  std::unique_ptr<EnetClientTransport> transport_;
  std::vector<TransportEvent> events_;
  bool welcomed_ = false;
};

// A host in room "far" on the east relay and a looker in the west relay's lobby.
struct FarRoomOnEast {
  // Both players start to connect here. The two ports have the same type, so swapped arguments
  // would compile and put the host on the west relay.
  FarRoomOnEast(const engine::Clock& clock, std::uint16_t east, std::uint16_t west)
      : host(clock, east, "Host"), looker(clock, west, "Looker") {}
  void step() {
    host.client->service();
    looker.client->service();
  }
  // Whether the looker lists the room the host made.
  bool seenFromWest() {
    auto each = [this] { step(); };
    // The chain runs in order and stops at the first part that fails: both connected, room
    // requested, lobby requested, room listed. The last wait also covers the making of the room,
    // since both players are stepped in it.
    return pollUntil(each,
                     [&] {
                       return host.client->isConnectedAndReady() &&
                              looker.client->isConnectedAndReady();
                     }) &&
           host.client->createRoom(FarRoom()) && looker.client->joinLobby() &&
           pollUntil(each, [&] { return looker.lists("far"); });
  }
  DirectoryPlayer host;
  DirectoryPlayer looker;
};

// Opens every player's session and steps them until each has its identity.
bool OpenSessions(std::initializer_list<DirectoryPlayer*> players) {
  // Every session is requested before the first wait, so they open side by side. An identity is
  // empty until its session is open, which is what the wait looks for.
  for (DirectoryPlayer* player : players) player->client->openSession();
  return pollUntil(
      [&] {
        for (DirectoryPlayer* player : players) player->client->service();
      },
      [&] {
        return std::all_of(players.begin(), players.end(),
                           [](DirectoryPlayer* p) { return !p->client->identity().empty(); });
      });
}

// The same form in which a relay names another one in a redirect and in its log, so the tests can
// compare the texts directly.
std::string Address(std::uint16_t port) {
  return "127.0.0.1:" + std::to_string(port);
}

// The host is on east, the guest and the drifter are on west. The guest joins by name and the
// drifter at random, and both have to end up in the host's room.
TEST_F(SharedDirectoryTest, ARoomMadeOnOneRelayIsListedAndJoinedFromTheOther) {
  engine::LogCapture log;
  engine::SystemClock clock;
  const std::uint16_t east = startRelay("east");
  const std::uint16_t west = startRelay("west");
  DirectoryPlayer host(clock, east, "Host");
  DirectoryPlayer guest(clock, west, "Guest");
  DirectoryPlayer drifter(clock, west, "Drifter");
  // Steps all three in every wait, because a join by one is also watched from the host's side.
  auto step = [&] {
    for (DirectoryPlayer* p : {&host, &guest, &drifter}) p->client->service();
  };
  ASSERT_TRUE(pollUntil(step, [&] {
    return host.client->isConnectedAndReady() && guest.client->isConnectedAndReady() &&
           drifter.client->isConnectedAndReady();
  }));
  ASSERT_TRUE(host.client->createRoom(FarRoom()));
  ASSERT_TRUE(pollUntil(step, [&] { return host.client->inRoom(); }));

  ASSERT_TRUE(guest.client->joinLobby());
  ASSERT_TRUE(pollUntil(step, [&] { return guest.lists("far"); })) << relay(1).output();
  // The first entry has to be "far": this test has a Redis of its own, and the host made the only
  // room.
  const RoomInfo& listed = guest.client->roomList().front();
  EXPECT_EQ(listed.playerCount, 1);
  EXPECT_EQ(listed.maxPlayers, 4);
  EXPECT_EQ(listed.customProperties.get("GameMode"), Value(std::string("TDM")));
  // West alone has two players, the guest and the drifter, so three or more shows that east's host
  // is counted as well.
  EXPECT_GE(guest.client->lobbyStats().players, 3);

  ASSERT_TRUE(guest.client->joinRoom("far"));
  // Stops on a refusal too, so that the next check can print the reason instead of the wait
  // running out.
  ASSERT_TRUE(pollUntil(step, [&] { return guest.client->inRoom() || guest.failed; }))
      << relay(0).output() << relay(1).output();
  ASSERT_TRUE(guest.client->inRoom()) << guest.failure;
  EXPECT_EQ(guest.client->currentRoom()->name, "far");
  // Seen from the host, which shows that the guest is in the host's own room and not in another
  // one named "far" on west.
  ASSERT_TRUE(pollUntil(step, [&] { return host.client->playerCount() == 2; }));
  // relay(1) is west, the relay that the guest asked and that sent him on.
  EXPECT_NE(relay(1).output().find("sent to the relay at " + Address(east) + " for room \"far\""),
            std::string::npos)
      << relay(1).output();

  // West holds no room: its random join is served where the room is.
  ASSERT_TRUE(drifter.client->joinRandomRoom());
  ASSERT_TRUE(pollUntil(step, [&] { return drifter.client->inRoom() || drifter.failed; }));
  ASSERT_TRUE(drifter.client->inRoom()) << drifter.failure;
  EXPECT_EQ(drifter.client->currentRoom()->name, "far");
  // The host, the guest and the drifter.
  EXPECT_EQ(drifter.client->playerCount(), 3);
}

// A ticket is tried in the wrong hands, a second time and made up. Every refused case has to give
// the same message, so the answer does not tell which check failed.
TEST_F(SharedDirectoryTest, AForgedReusedOrPassedOnTicketIsRefused) {
  engine::LogCapture log;
  engine::SystemClock clock;
  const std::uint16_t east = startRelay("east");
  const std::uint16_t west = startRelay("west");
  DirectoryPlayer host(clock, east, "Host");
  ASSERT_TRUE(pollUntil([&] { host.client->service(); },
                        [&] { return host.client->isConnectedAndReady(); }));
  ASSERT_TRUE(host.client->createRoom(FarRoom()));
  ASSERT_TRUE(pollUntil([&] { host.client->service(); }, [&] { return host.client->inRoom(); }));

  // West learns of the room, then hands out a ticket to it.
  TicketShower asker(Address(west), "Asker");
  ASSERT_TRUE(asker.welcomed());
  std::optional<JoinRedirect> redirect;
  // The join is asked again in each pass, because west may not have read east's listing yet and
  // then answers with something other than a redirect. The host is stepped in between to stay in
  // his room.
  ASSERT_TRUE(pollUntil([&] { host.client->service(); },
                        [&] {
                          std::optional<Message> answer = asker.join(JoinRoom{"far", "", 0, {}});
                          if (answer && std::holds_alternative<JoinRedirect>(*answer))
                            redirect = std::get<JoinRedirect>(*answer);
                          return redirect.has_value();
                        }));
  EXPECT_EQ(redirect->address, Address(east));
  EXPECT_EQ(redirect->room, "far");

  // Gives "none" for a missing answer or one of another kind, which cannot equal the expected
  // message, so a join that got through fails the check.
  auto refusal = [](const std::optional<Message>& answer) {
    if (!answer || !std::holds_alternative<OperationFailed>(*answer)) return std::string("none");
    return std::get<OperationFailed>(*answer).message;
  };
  struct Showing {
    const char* what;
    const char* nickname;
    std::string ticket;
  };
  // The order matters: the third entry uses up the real ticket, and the fourth relies on that.
  const std::vector<Showing> refused = {
      {"a made-up ticket", "Asker", std::string(32, 'a')},
      {"not a ticket at all", "Asker", "x"},
      {"a real ticket shown by someone else", "Other", redirect->ticket},
      // Shown once above (by the wrong player): used up for its own player too.
      {"a ticket shown before", "Asker", redirect->ticket},
  };
  for (const Showing& showing : refused) {
    // A new connection for each entry, since the nickname is given once, in the Hello.
    TicketShower shower(Address(east), showing.nickname);
    ASSERT_TRUE(shower.welcomed()) << showing.what;
    EXPECT_EQ(refusal(shower.join(JoinRoom{"far", "", 0, showing.ticket})),
              "join ticket not valid here")
        << showing.what;
  }

  // An honest ticket gets in once, and only once.
  TicketShower again(Address(west), "Again");
  // Needs a ticket of its own, because the table above used up the first one.
  std::optional<Message> second = again.join(JoinRoom{"far", "", 0, {}});
  ASSERT_TRUE(second && std::holds_alternative<JoinRedirect>(*second));
  const std::string ticket = std::get<JoinRedirect>(*second).ticket;
  TicketShower arriving(Address(east), "Again");
  std::optional<Message> joined = arriving.join(JoinRoom{"far", "", 0, ticket});
  ASSERT_TRUE(joined && std::holds_alternative<JoinedRoom>(*joined)) << refusal(joined);
  // Same name and same ticket as the player who just got in, so only the earlier use can be the
  // reason for the refusal.
  TicketShower copy(Address(east), "Again");
  EXPECT_EQ(refusal(copy.join(JoinRoom{"far", "", 0, ticket})), "join ticket not valid here");
  // relay(0) is east, where the tickets were shown. "Other" is the third entry of the table, so
  // the log names the player who showed the ticket and not the one it was made for.
  EXPECT_NE(relay(0).output().find("Refused join of room \"far\" by \"Other\": join ticket not "
                                   "valid here"),
            std::string::npos)
      << relay(0).output();
}

TEST_F(SharedDirectoryTest, AKilledRelaysRoomsLeaveTheListWithinItsTimeToLive) {
  engine::LogCapture log;
  engine::SystemClock clock;
  const std::uint16_t east = startRelay("east");  // relay(0)
  const std::uint16_t west = startRelay("west");
  FarRoomOnEast players(clock, east, west);
  ASSERT_TRUE(players.seenFromWest());
  DirectoryPlayer& looker = players.looker;
  // Goes on stepping the host as well, although his relay is about to be killed.
  auto step = [&] { players.step(); };

  relay(0).killHard();
  // Taken right after the kill. The limit below is 2 s plus 2.5 s, so 4.5 s, which is stricter
  // than the 10 s that the wait itself allows.
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(pollUntil(step, [&] { return !looker.lists("far"); }));
  // Its time to live, a read of the others and a room list interval.
  EXPECT_LT(std::chrono::steady_clock::now() - killed,
            std::chrono::seconds(testing::kDirectoryTtl) + std::chrono::milliseconds(2500));
  // Only the looker is left: the host was counted through east and went with its listing.
  EXPECT_EQ(looker.client->lobbyStats().players, 1);
}

// Moves on by one character after each find, so overlapping matches count: "aa" is found twice in
// "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The room lives on east throughout. Only its listing on west may go and come back, and the host
// must be in the room at both checks.
TEST_F(SharedDirectoryTest, RelaysKeepTheirOwnRoomsWhileRedisIsAwayAndShareThemAgainAfter) {
  engine::LogCapture log;
  engine::SystemClock clock;
  const std::uint16_t east = startRelay("east");  // relay(0)
  const std::uint16_t west = startRelay("west");
  FarRoomOnEast players(clock, east, west);
  ASSERT_TRUE(players.seenFromWest());
  DirectoryPlayer& host = players.host;
  DirectoryPlayer& looker = players.looker;
  auto step = [&] { players.step(); };

  redis().killHard();
  // West lists its own rooms only; east's players play on.
  ASSERT_TRUE(pollUntil(step, [&] { return !looker.lists("far"); }));
  EXPECT_TRUE(host.client->inRoom());
  // Does not occur in "reachable again", so the two counts at the end cannot mix.
  const std::string lost = "unreachable";
  // The wait above shows only that west noticed the loss; this one makes sure that east did too
  // before Redis returns.
  ASSERT_TRUE(pollUntil(step, [&] { return relay(0).output().find(lost) != std::string::npos; }));

  startRedis();
  // Nobody makes the room again, so east has to list it anew by itself.
  ASSERT_TRUE(pollUntil(step, [&] { return looker.lists("far"); })) << relay(1).output();
  EXPECT_TRUE(host.client->inRoom());
  for (std::size_t i : {0u, 1u}) {
    // Said once however long it was away, and once when it came back.
    EXPECT_EQ(Count(relay(i).output(), lost), 1u) << relay(i).output();
    EXPECT_EQ(Count(relay(i).output(), "reachable again"), 1u) << relay(i).output();
  }
}

// Ada is on east and Bo on west, so every line and lookup between them has to cross from one relay
// to the other.
TEST_F(SharedDirectoryTest, ChatChannelsPrivateLinesAndFriendsReachAcrossRelays) {
  engine::LogCapture log;
  engine::SystemClock clock;
  const std::uint16_t east = startRelay("east");
  const std::uint16_t west = startRelay("west");
  DirectoryPlayer ada(clock, east, "Ada");
  DirectoryPlayer bo(clock, west, "Bo");
  auto step = [&] {
    ada.client->service();
    bo.client->service();
  };
  // Friends and private lines are addressed by identity, so both sessions must be open first.
  ASSERT_TRUE(OpenSessions({&ada, &bo}));
  ASSERT_TRUE(bo.client->createRoom(FarRoom()));
  ASSERT_TRUE(ada.client->sendSocial(ChatSubscribe{{"global"}, 0}));
  ASSERT_TRUE(bo.client->sendSocial(ChatSubscribe{{"global"}, 0}));
  // Both subscriptions are confirmed before anything is published, so the channel line has its
  // whole audience.
  ASSERT_TRUE(pollUntil(step, [&] {
    return ada.heardOne<ChatSubscribed>() && bo.heardOne<ChatSubscribed>() && bo.client->inRoom();
  }));

  // Bo is on the other relay: online there, in his room.
  const std::string boIdentity = bo.client->identity();
  std::optional<FriendState> seen;
  // Asks again until Bo shows as online, since an early answer can come before west has shared
  // him. The list is cleared each time because heardOne returns the first match, which would
  // otherwise be the old answer.
  ASSERT_TRUE(pollUntil(step, [&] {
    ada.heard.clear();
    ada.client->sendSocial(FriendLookup{{boIdentity}});
    if (!pollUntil(step, [&] { return ada.heardOne<FriendStates>() != nullptr; })) return false;
    // Copied, because the next pass clears the message it comes from.
    seen = ada.heardOne<FriendStates>()->friends.at(0);
    return seen->online;
  }));
  EXPECT_EQ(seen->nickname, "Bo");
  EXPECT_EQ(seen->room, "far");

  ASSERT_TRUE(ada.client->sendSocial(ChatPublish{"global", "hello west"}));
  ASSERT_TRUE(ada.client->sendSocial(ChatPrivate{boIdentity, "psst", {}}));
  ASSERT_TRUE(pollUntil(
      step, [&] { return bo.heardOne<ChatMessage>() && bo.heardOne<ChatPrivateMessage>(); }));
  EXPECT_EQ(bo.heardOne<ChatMessage>()->line.text, "hello west");
  EXPECT_EQ(bo.heardOne<ChatMessage>()->line.senderName, "Ada");
  EXPECT_EQ(bo.heardOne<ChatPrivateMessage>()->line.text, "psst");
  // The sender is checked by identity, while the channel line above is checked by nickname.
  EXPECT_EQ(bo.heardOne<ChatPrivateMessage>()->line.sender, ada.client->identity());
  // Ada hears her channel line once, from her own relay, not again from the other.
  int copies = 0;
  // The list was last cleared before the line was published, so every copy she received by now is
  // counted.
  for (const Message& message : ada.heard) copies += std::holds_alternative<ChatMessage>(message);
  EXPECT_EQ(copies, 1);
}

TEST_F(SharedDirectoryTest, APlayerKickedFromARoomCannotComeBackThroughAnotherRelay) {
  engine::LogCapture log;
  engine::SystemClock clock;
  const std::uint16_t east = startRelay("east");
  const std::uint16_t west = startRelay("west");
  DirectoryPlayer host(clock, east, "Host");
  // Held by pointer so that a new player can take Eve's place later. The step captures the pointer
  // by reference and so services whichever Eve is current.
  auto eve = std::make_unique<DirectoryPlayer>(clock, west, "Eve");
  auto step = [&] {
    host.client->service();
    eve->client->service();
  };
  ASSERT_TRUE(pollUntil(step, [&] {
    return host.client->isConnectedAndReady() && eve->client->isConnectedAndReady();
  }));
  ASSERT_TRUE(host.client->createRoom(FarRoom()));
  ASSERT_TRUE(pollUntil(step, [&] { return host.client->inRoom(); }));
  ASSERT_TRUE(eve->client->joinLobby());
  ASSERT_TRUE(pollUntil(step, [&] { return eve->lists("far"); }));
  ASSERT_TRUE(eve->client->joinRoom("far"));
  ASSERT_TRUE(pollUntil(step, [&] { return host.client->playerCount() == 2; }));
  const std::int32_t actor = eve->client->localPlayer()->actorNumber;
  // Addressed to Eve's actor number alone. The wait below ends when the host is by himself again.
  ASSERT_TRUE(host.client->raiseEvent(101, Value(), EventOptions{EventReceivers::Others, {actor}}));
  ASSERT_TRUE(pollUntil(step, [&] { return host.client->playerCount() == 1; }));

  // Back in the other relay's lobby under the same name, by name and at random.
  for (const bool random : {false, true}) {
    // A fresh connection with no device key: it shares the name and the local address with the
    // first Eve.
    eve = std::make_unique<DirectoryPlayer>(clock, west, "Eve");
    ASSERT_TRUE(pollUntil(step, [&] { return eve->client->isConnectedAndReady(); }));
    ASSERT_TRUE(eve->client->joinLobby());
    // The room must be listed before she tries, or the join could fail just because west does not
    // know it yet.
    ASSERT_TRUE(pollUntil(step, [&] { return eve->lists("far"); }));
    ASSERT_TRUE(random ? eve->client->joinRandomRoom() : eve->client->joinRoom("far"));
    ASSERT_TRUE(pollUntil(step, [&] { return eve->client->inRoom() || eve->failed; }));
    EXPECT_FALSE(eve->client->inRoom()) << random;
    // The reason is checked too, so a refusal for something else, such as an unknown room, does
    // not pass as the ban.
    EXPECT_NE(eve->failure.find("kicked"), std::string::npos) << random << ": " << eve->failure;
    EXPECT_EQ(host.client->playerCount(), 1) << random;
  }
}

TEST_F(SharedDirectoryTest, ADeviceIsTheSameUserOnEveryRelayAndItsFriendsFindItThere) {
  engine::SystemClock clock;
  const std::uint16_t east = startRelay("east");
  const std::uint16_t west = startRelay("west");
  std::string identity;
  std::string key;
  {
    // The block ends the first connection before Ada comes back on the other relay; only the
    // identity and the key outlive it.
    DirectoryPlayer first(clock, east, "Ada");
    ASSERT_TRUE(OpenSessions({&first}));
    identity = first.client->identity();
    // Read back from the client's settings, because the player was made without a key and received
    // one with the session.
    key = first.client->settings().deviceKey;
  }
  ASSERT_FALSE(key.empty());

  // Back on the other relay with the key she kept; Bo is where she was.
  DirectoryPlayer ada(clock, west, "Ada", key);
  DirectoryPlayer bo(clock, east, "Bo");
  auto step = [&] {
    ada.client->service();
    bo.client->service();
  };
  ASSERT_TRUE(OpenSessions({&ada, &bo}));
  // West has not met this device before, so the key alone must lead it to the identity that east
  // gave out.
  EXPECT_EQ(ada.client->identity(), identity);
  EXPECT_EQ(ada.client->settings().deviceKey, key);

  // Repeated, with the list cleared, until Ada's presence on west has reached east. The last
  // answer stays in heard for the check that follows.
  ASSERT_TRUE(pollUntil(step, [&] {
    bo.heard.clear();
    bo.client->sendSocial(FriendLookup{{identity}});
    if (!pollUntil(step, [&] { return bo.heardOne<FriendStates>() != nullptr; })) return false;
    return bo.heardOne<FriendStates>()->friends.at(0).online;
  }));
  EXPECT_EQ(bo.heardOne<FriendStates>()->friends.at(0).nickname, "Ada");

  // A key no relay issued is a new device on every relay.
  DirectoryPlayer forger(clock, east, "Eve", std::string(key.size(), 'a'));
  ASSERT_TRUE(OpenSessions({&forger}));
  EXPECT_NE(forger.client->identity(), identity);
  EXPECT_NE(forger.client->settings().deviceKey, key);
}

}  // namespace
}  // namespace zorn::net
