// The lobby chat on the relay's chat: private messages shown, "\clear" of a
// private conversation falling back to a public channel, a second connect
// ignored.

#include <gtest/gtest.h>

#include "game/lobby/ks_LobbyChat.h"
#include "platform/engine/log.h"
#include "platform/ui/text.h"
#include "tests/game/lobby/lobby_fixture.h"

namespace zorn::game {
namespace {

class LobbyChatTest : public testing::LobbyFixture {
 protected:
  struct Chatter {
    testing::LobbyPlayer* player = nullptr;
    engine::Ref<ks_LobbyChat> chat;
    std::string Shown() const { return chat->CurrentChannelText->text; }
  };

  Chatter AddChatter(const std::string& name) {
    Chatter c{&AddPlayer(name), {}};
    c.chat = c.player->lobby->LobbyChat;
    // The lobby connects its chat on joining the relay's lobby.
    EXPECT_TRUE(RunUntil(3.0, [&] { return c.chat->isConnected(); })) << name;
    Run(0.5);
    return c;
  }
  void Say(Chatter& c, const std::string& line) {
    engine::World::Scope scope(*c.player->world);
    c.chat->SendChatMessage(line);
    Run(0.3);
  }
};

TEST_F(LobbyChatTest, PrivateLinesShowAndClearFallsBackToThePublicChannel) {
  engine::LogCapture quiet;
  Chatter ada = AddChatter("Ada");
  Chatter bob = AddChatter("Bob");
  EXPECT_EQ(ada.chat->selectedChannelName, "global");
  EXPECT_NE(ada.Shown().find("Bob: says 'hi'."), std::string::npos);

  const std::string bobId = bob.player->client->identity();
  Say(ada, "\\msg " + bobId + " meet at the bridge");
  // Shown on both sides, in the conversation's channel.
  EXPECT_EQ(bob.Shown(), "Ada: meet at the bridge");
  EXPECT_EQ(bob.chat->selectedChannelName,
            bob.player->client->identity() + ":" + ada.player->client->identity());
  // Plain lines in a private conversation go to the partner only.
  Say(bob, "ok");
  EXPECT_EQ(ada.Shown(), "Ada: meet at the bridge\nBob: ok");
  Say(bob, "\\clear");
  EXPECT_EQ(bob.chat->selectedChannelName, "global");
  Say(bob, "back in public");
  EXPECT_EQ(ada.Shown(), "Ada: meet at the bridge\nBob: ok");  // Ada still reads Bob privately
  Say(ada, "\\j global");
  EXPECT_NE(ada.Shown().find("Bob: back in public"), std::string::npos);
  // "\msg" with a user only, and an unknown command, send nothing.
  Say(ada, "\\msg " + bobId);
  Say(ada, "\\shout hi");
  EXPECT_TRUE(quiet.contains("The command '\\shout' is invalid."));
  EXPECT_EQ(bob.Shown().find("shout"), std::string::npos);
}

TEST_F(LobbyChatTest, ASecondConnectWhileConnectingKeepsTheFirstClient) {
  engine::LogCapture quiet;
  testing::LobbyPlayer& p = AddPlayer("Ada");
  engine::World::Scope scope(*p.world);
  engine::Ref<ks_LobbyChat> chat = p.lobby->LobbyChat;
  ASSERT_TRUE(RunUntil(3.0, [&] { return chat->isConnected(); }));
  chat->Disconnect();
  chat->Connect("1.0");
  net::ChatClient* first = chat->chatClient.get();
  ASSERT_NE(first, nullptr);
  chat->Connect("1.0");
  EXPECT_EQ(chat->chatClient.get(), first);
  EXPECT_TRUE(RunUntil(2.0, [&] { return chat->isConnected(); }));
  chat->Connect("1.0");
  EXPECT_EQ(chat->chatClient.get(), first);
  // Once disconnected a connect makes a new client.
  chat->Disconnect();
  chat->Connect("1.0");
  EXPECT_NE(chat->chatClient, nullptr);
  EXPECT_TRUE(RunUntil(2.0, [&] { return chat->isConnected(); }));
}

}  // namespace
}  // namespace zorn::game
