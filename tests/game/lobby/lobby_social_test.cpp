// The lobby on the relay's social services: the device's session kept
// across runs; the chat (private messages shown, "\clear" of a private
// conversation falling back to a public channel, a second connect ignored).

#include <gtest/gtest.h>

#include "game/lobby/ks_FriendInfo.h"
#include "game/lobby/ks_FriendList.h"
#include "game/lobby/ks_FriendListUI.h"
#include "game/lobby/ks_LobbyChat.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/ui/text.h"
#include "tests/game/lobby/lobby_fixture.h"

namespace zorn::game {
namespace {

// Runs whole lobbies against the in-process relay and checks what the chat, the stored device key
// and the friend list hold after simulated time has passed. AddChatter brings a player up to a
// connected chat, Say sends one line as that player, and the tests then read the widgets or the
// network client of either side. Players of one test share the fixture's clock and relay, so each
// Run steps them all together. Calls into a player's objects are made inside that player's
// World::Scope, and whatever has to cross the relay is read after a further Run.
class LobbyChatTest : public testing::LobbyFixture {
 protected:
  struct Chatter {
    // Points at an element the fixture's players_ owns through a unique_ptr, so it stays valid
    // when a later AddPlayer grows the vector.
    testing::LobbyPlayer* player = nullptr;
    engine::Ref<ks_LobbyChat> chat;
    std::string Shown() const { return chat->CurrentChannelText->text; }
  };

  Chatter AddChatter(const std::string& name) {
    Chatter c{&AddPlayer(name), {}};
    c.chat = c.player->lobby->LobbyChat;
    // The lobby connects its chat on joining the relay's lobby.
    EXPECT_TRUE(RunUntil(3.0, [&] { return c.chat->isConnected(); })) << name;
    // Leaves time for the lines sent on connecting to travel, so that a test starts with the
    // greetings already delivered.
    Run(0.5);
    return c;
  }
  void Say(Chatter& c, const std::string& line) {
    engine::World::Scope scope(*c.player->world);
    c.chat->SendChatMessage(line);
    // About 18 frames of 1/60 s, ample for 20 ms up to the relay and 20 ms down to the other
    // player.
    Run(0.3);
  }
};

TEST_F(LobbyChatTest, PrivateLinesShowAndClearFallsBackToThePublicChannel) {
  engine::LogCapture quiet;
  Chatter ada = AddChatter("Ada");
  Chatter bob = AddChatter("Bob");
  EXPECT_EQ(ada.chat->selectedChannelName, "global");
  // Ada is already connected when Bob arrives, so his greeting reaches her.
  EXPECT_NE(ada.Shown().find("Bob: says 'hi'."), std::string::npos);

  const std::string bobId = bob.player->client->identity();
  Say(ada, "\\msg " + bobId + " meet at the bridge");
  // Shown on both sides, in the conversation's channel.
  EXPECT_EQ(bob.Shown(), "Ada: meet at the bridge");
  // Bob's identity comes first in the name here, although Ada wrote the first line.
  EXPECT_EQ(bob.chat->selectedChannelName,
            bob.player->client->identity() + ":" + ada.player->client->identity());
  // Plain lines in a private conversation go to the partner only.
  Say(bob, "ok");
  EXPECT_EQ(ada.Shown(), "Ada: meet at the bridge\nBob: ok");
  Say(bob, "\\clear");
  EXPECT_EQ(bob.chat->selectedChannelName, "global");
  Say(bob, "back in public");
  EXPECT_EQ(ada.Shown(), "Ada: meet at the bridge\nBob: ok");  // Ada still reads Bob privately
  // Bob's public line came in while Ada had the private conversation selected; switching channels
  // brings it into view.
  Say(ada, "\\j global");
  EXPECT_NE(ada.Shown().find("Bob: back in public"), std::string::npos);
  // "\msg" with a user only, and an unknown command, send nothing.
  Say(ada, "\\msg " + bobId);
  Say(ada, "\\shout hi");
  EXPECT_TRUE(quiet.contains("The command '\\shout' is invalid."));
  // Both are on the public channel by now, so a command sent on as plain text would show up in
  // Bob's view.
  EXPECT_EQ(bob.Shown().find("shout"), std::string::npos);
}

// The line "test" does two things: it sends TestLength bytes privately to the sender, 2048 until
// the field is changed, and it goes out as an ordinary public line. Bob's view proves the second,
// the log the first.
TEST_F(LobbyChatTest, TheTestLineSendsItsBytesToThePlayerHimselfAndIsSaidAsWell) {
  engine::LogCapture log;
  Chatter ada = AddChatter("Ada");
  Chatter bob = AddChatter("Bob");
  Say(ada, "test");
  EXPECT_TRUE(log.contains("Message with byte[].Length: 2048"));
  EXPECT_NE(bob.Shown().find("Ada: test"), std::string::npos);
  EXPECT_EQ(ada.chat->selectedChannelName, "global") << "the bytes open no conversation";
  ada.chat->TestLength = 16;
  Say(ada, "test");
  EXPECT_TRUE(log.contains("Message with byte[].Length: 16"));
}

TEST_F(LobbyChatTest, ASecondConnectWhileConnectingKeepsTheFirstClient) {
  engine::LogCapture quiet;
  testing::LobbyPlayer& p = AddPlayer("Ada");
  engine::World::Scope scope(*p.world);
  engine::Ref<ks_LobbyChat> chat = p.lobby->LobbyChat;
  ASSERT_TRUE(RunUntil(3.0, [&] { return chat->isConnected(); }));
  // The lobby has already connected the chat by itself, so it is dropped first to let Connect
  // start afresh.
  chat->Disconnect();
  chat->Connect("1.0");
  net::ChatClient* first = chat->chatClient.get();
  ASSERT_NE(first, nullptr);
  // No frame runs between the two calls, so the first connection is still being made when the
  // second is asked for.
  chat->Connect("1.0");
  EXPECT_EQ(chat->chatClient.get(), first);
  EXPECT_TRUE(RunUntil(2.0, [&] { return chat->isConnected(); }));
  chat->Connect("1.0");
  EXPECT_EQ(chat->chatClient.get(), first);
  // Once disconnected a connect makes a new client.
  chat->Disconnect();
  chat->Connect("1.0");
  // Comparing with the earlier pointer would prove nothing, as a new client may be allocated at a
  // freed address.
  EXPECT_NE(chat->chatClient, nullptr);
  EXPECT_TRUE(RunUntil(2.0, [&] { return chat->isConnected(); }));
}

TEST_F(LobbyChatTest, TheDeviceKeyIsKeptSoTheNextConnectionIsTheSameUser) {
  engine::LogCapture quiet;
  testing::LobbyPlayer& p = AddPlayer("Ada");
  ASSERT_TRUE(RunUntil(3.0, [&] { return !p.client->identity().empty(); }));
  const std::string identity = p.client->identity();
  const engine::KeyValueStore* kv = p.world->findLocal<engine::KeyValueStore>();
  ASSERT_NE(kv, nullptr);
  const std::string key = kv->getString(ks_Lobby::DeviceKeyKey);
  EXPECT_EQ(key.size(), 64u);
  In(p, [](ks_Lobby& lobby) { lobby.Disconect(); });
  Run(0.5);
  p.client->settings().deviceKey.clear();  // the next run reads it from the store
  In(p, [](ks_Lobby& lobby) { lobby.ConnectNexo(); });
  ASSERT_TRUE(RunUntil(3.0, [&] { return !p.client->identity().empty(); }));
  EXPECT_EQ(p.client->identity(), identity);
  // An unchanged key shows that reconnecting reused the stored one instead of replacing it.
  EXPECT_EQ(kv->getString(ks_Lobby::DeviceKeyKey), key);
}

TEST_F(LobbyChatTest, TheChatIsLeftOnceInARoom) {
  engine::LogCapture quiet;
  Chatter ada = AddChatter("Ada");
  Chatter bob = AddChatter("Bob");
  // Listens on the network client, beneath the chat's text, so it counts lines that arrive whether
  // or not they are displayed.
  struct LineCounter : net::ClientListener {
    int lines = 0;
    void onSocialMessage(const net::Message& m) override {
      if (std::holds_alternative<net::ChatMessage>(m)) ++lines;
    }
  } heard;
  // Declared after the listener, so the subscription is destroyed before the object it refers to.
  net::ListenerSubscription counting = ada.player->client->addListener(heard);
  Say(bob, "before");
  EXPECT_EQ(heard.lines, 1);
  In(*ada.player, [](ks_Lobby& lobby) { lobby.CreateRoom(); });
  ASSERT_TRUE(RunUntil(3.0, [&] { return ada.player->client->inRoom(); }));
  Run(0.2);
  // In the room the lobby's channels are left: their lines no longer come.
  Say(bob, "after");
  EXPECT_EQ(heard.lines, 1);
}

// Counts the lookup answers a client gets.
struct FriendStatesCounter : net::ClientListener {
  int answers = 0;
  void onSocialMessage(const net::Message& m) override {
    if (std::holds_alternative<net::FriendStates>(m)) ++answers;
  }
};

TEST_F(LobbyChatTest, FriendsShowOnlineAndInRoomAndAResultAsksNothingMore) {
  engine::LogCapture quiet;
  Chatter ada = AddChatter("Ada");
  Chatter bob = AddChatter("Bob");
  engine::Ref<ks_FriendList> list = ada.player->world->findObjectOfType<ks_FriendList>();
  engine::Ref<ks_FriendListUI> panel = ada.player->world->findObjectOfType<ks_FriendListUI>();
  ASSERT_TRUE(list && panel);
  // A first-time player has the placeholder, and it is nobody.
  EXPECT_EQ(list->Friends, std::vector<std::string>{"Null"});
  const std::string bobId = bob.player->client->identity();
  {
    engine::World::Scope scope(*ada.player->world);
    list->AddFriend(bobId, true);
  }
  Run(1.5);
  // The first real friend takes the place of the "Null" placeholder instead of joining it.
  EXPECT_EQ(list->Friends, std::vector<std::string>{bobId});
  ASSERT_EQ(panel->cacheFriendsInfo.size(), 1u);
  EXPECT_EQ(panel->cacheFriendsInfo[0]->NameText->text, "Bob");
  EXPECT_EQ(panel->cacheFriendsInfo[0]->StatusText->text, "[ONLINE]");
  EXPECT_EQ(panel->FriendsCountText->text, "1/1");
  EXPECT_FALSE(panel->cacheFriendsInfo[0]->JoinButton->activeSelf());

  // One lookup a second: an answer does not ask again.
  FriendStatesCounter counter;
  net::ListenerSubscription counting = ada.player->client->addListener(counter);
  Run(3.0);
  // Three seconds at one lookup a second give about three answers, with one either way for timing.
  // If each answer asked again, a 40 ms round trip would give dozens.
  EXPECT_GE(counter.answers, 2);
  EXPECT_LE(counter.answers, 4);

  In(*bob.player, [](ks_Lobby& lobby) { lobby.CreateRoom(); });
  Run(2.0);
  ASSERT_TRUE(bob.player->client->inRoom());
  const engine::Ref<ks_FriendInfo> row = panel->cacheFriendsInfo[0];
  EXPECT_TRUE(row->JoinButton->activeSelf());
  EXPECT_EQ(row->roomName, bob.player->client->currentRoom()->name);
}

TEST_F(LobbyChatTest, TheStoredListReadsBackWholeAndRefusesTheSeparator) {
  engine::LogCapture quiet;
  testing::LobbyPlayer& p = AddPlayer("Ada");
  // The identity is one of the refused names below, so it has to be known before the cases are
  // built.
  ASSERT_TRUE(RunUntil(3.0, [&] { return !p.client->identity().empty(); }));
  engine::Ref<ks_FriendList> list = p.world->findObjectOfType<ks_FriendList>();
  engine::Ref<ks_FriendListUI> panel = p.world->findObjectOfType<ks_FriendListUI>();
  engine::World::Scope scope(*p.world);
  list->AddFriend("u1", true);
  list->AddFriend("u2", true);
  struct Case {
    std::string name;
    std::string log;
  };
  // '/' separates the names in the stored list, so "a/b" would read back as two friends. A player
  // is recognised as himself by nickname and by identity alike.
  const Case refused[] = {{"a/b", "A friend's name can't hold '/'."},
                          {"u1", "Already has added this friend."},
                          {"Ada", "You can't add yourself."},
                          {p.client->identity(), "You can't add yourself."}};
  for (const Case& c : refused) {
    list->AddFriend(c.name, true);
    EXPECT_EQ(panel->LogText->text, c.log) << c.name;
  }
  EXPECT_EQ(list->Friends, (std::vector<std::string>{"u1", "u2"}));
  // Loading again (each connection does) replaces the list.
  list->GetFriendsStore();
  // Loading that appended would leave six entries after the two calls instead of two.
  list->GetFriendsStore();
  EXPECT_EQ(list->Friends, (std::vector<std::string>{"u1", "u2"}));
  Run(1.5);
  // Neither name belongs to a connected player, so both count towards the total but not as online.
  EXPECT_EQ(panel->FriendsCountText->text, "0/2");
  list->RemoveFriend("u1");
  list->RemoveFriend("u2");
  EXPECT_EQ(list->Friends, std::vector<std::string>{"Null"});
  const engine::KeyValueStore* kv = p.world->findLocal<engine::KeyValueStore>();
  EXPECT_EQ(kv->getString(list->SaveKey()), "Null");
  Run(1.5);
  // The placeholder is back in the list, yet it gets no row and adds nothing to the count.
  EXPECT_TRUE(panel->cacheFriendsInfo.empty());
  EXPECT_EQ(panel->FriendsCountText->text, "0/0");
}

}  // namespace
}  // namespace zorn::game
