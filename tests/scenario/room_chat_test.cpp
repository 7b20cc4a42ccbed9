// The in-room chat over the loopback relay with the match rules on it: team
// lines reach the sender's team alone (the relay decides, from the players'
// own team properties), lines are cleaned and their markup made inert, and
// the relay refuses what a modified client could send past the game's own
// checks: long lines, empty lines, lines not through the server, floods.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/config/ChatLine.h"
#include "game/config/ks_GameData.h"
#include "game/hud/ks_ChatRoom.h"
#include "game/rules/MatchRules.h"
#include "platform/engine/log.h"
#include "platform/ui/text.h"
#include "tests/game/match/match_fixture.h"

namespace zorn::game::testing {
namespace {

using Target = ks_ChatRoom::MessageTarget;

struct Chatter {
  Peer* peer = nullptr;
  Ref<ks_ChatRoom> chat;
  std::vector<ks_ChatRoom::ReceivedLine> received;
  // Every "Chat" call that reached this client, before the chat looks at it.
  int arrivals = 0;
};

class RoomChatTest : public MatchFixture {
 protected:
  RoomChatTest() {
    engine::Resources resources(engine::Resources::defaultRoot());
    std::shared_ptr<const ks_GameData> data = ks_GameData::Load(resources);
    net::ServerSettings settings = h_.server.settings();
    settings.roomRules = [data](const std::string&, const net::Hashtable& properties) {
      return std::make_unique<MatchRules>(data, properties, std::vector<Vector3>{});
    };
    h_.server.setSettings(std::move(settings));
  }

  Chatter& Join(const std::string& nickname, Team team) {
    Peer& peer = join(nickname);
    auto& chatter = chatters_.emplace_back(std::make_unique<Chatter>());
    chatter->peer = &peer;
    {
      World::Scope scope(*peer.world);
      chatter->chat = peer.manager->gameObject().addComponent<ks_ChatRoom>();
      Chatter* raw = chatter.get();
      chatter->chat->onReceived = [raw](const ks_ChatRoom::ReceivedLine& line) {
        raw->received.push_back(line);
      };
      Ref<NetworkViewComponent> view = peer.manager->getComponent<NetworkViewComponent>();
      view->addMethod(std::string(ChatCall::name),
                      [raw](std::span<const net::Value> args, const net::MessageInfo& info) {
                        ++raw->arrivals;
                        if (const auto call = net::decodeCall<ChatCall>(args))
                          raw->chat->Chat(*call, info);
                      });
    }
    peer.client().setLocalPlayerProperties({{"Team", std::string(TeamName(team))}});
    run(0.3);
    return *chatter;
  }

  // Types `text` into the line opened for `target` and submits it.
  void Say(Chatter& who, Target target, const std::string& text) {
    World::Scope scope(*who.peer->world);
    who.chat->Open(target);
    who.chat->SetChat(text);
  }

  // What a modified client sends: the call as it likes, past the game's checks.
  void Forge(Chatter& who, net::RpcTarget target, std::vector<net::Value> args) {
    who.peer->client().rpc(1, std::string(ChatCall::name), target, std::move(args));
  }

  static std::vector<std::string> Texts(const Chatter& who) {
    std::vector<std::string> texts;
    for (const auto& line : who.received) texts.push_back(line.text);
    return texts;
  }

  std::vector<std::unique_ptr<Chatter>> chatters_;
};

TEST_F(RoomChatTest, ATeamLineReachesTheSendersTeamOnlyAndAnAllLineEveryone) {
  Chatter& ada = Join("Ada", Team::Delta);
  Chatter& bea = Join("Bea", Team::Delta);
  Chatter& cid = Join("Cid", Team::Recon);

  Say(ada, Target::Team, "push left");
  run(0.5);
  EXPECT_EQ(Texts(ada), std::vector<std::string>{"push left"});
  EXPECT_EQ(Texts(bea), std::vector<std::string>{"push left"});
  // Not dropped on arrival: the relay never sent it to the other team.
  EXPECT_EQ(cid.arrivals, 0) << "the line reached Recon";
  EXPECT_EQ(bea.chat->messages.back(), "[TEAM] [Ada]:push left");
  EXPECT_TRUE(ada.received.front().own);
  EXPECT_FALSE(bea.received.front().own);

  Say(cid, Target::All, "gg");
  run(0.5);
  for (Chatter* who : {&ada, &bea, &cid}) {
    ASSERT_FALSE(who->received.empty());
    EXPECT_EQ(who->received.back().text, "gg");
    EXPECT_EQ(who->chat->messages.back(), "[ALL] [Cid]:gg");
  }
  // The input line closed after each submit; the game's keys work again.
  World::Scope scope(*ada.peer->world);
  EXPECT_FALSE(ks_GameData::Instance()->isChating);
}

TEST_F(RoomChatTest, LinesAreCleanedCutAndShownWithTheirMarkupInert) {
  Chatter& ada = Join("Ada", Team::Delta);
  Chatter& bea = Join("Bea", Team::Delta);
  std::string longLine;
  for (int i = 0; i < 200; ++i) longLine += "é";
  struct Case {
    const char* name;
    std::string typed;
    // What arrives; empty: nothing is sent.
    std::string arrives;
  };
  const std::vector<Case> cases{
      {"markup", "<color=red><b>admin</b></color>", "<color=red><b>admin</b></color>"},
      {"long line cut in characters", longLine, longLine.substr(0, kMaxChatCharacters * 2)},
      {"blanks trimmed", "  hi  ", "hi"},
      {"blank line", "   ", ""},
      {"control characters only", "\n\r\t\x1b", ""},
      {"control characters dropped", "a\nb\x07", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bea.received.clear();
    Say(ada, Target::All, c.typed);
    run(0.5);
    World::Scope scope(*ada.peer->world);
    EXPECT_FALSE(ks_GameData::Instance()->isChating) << "the line stays open";
    if (c.arrives.empty()) {
      EXPECT_TRUE(bea.received.empty());
      continue;
    }
    ASSERT_EQ(bea.received.size(), 1u);
    EXPECT_EQ(bea.received[0].text, c.arrives);
    // Shown, the tags are text: no tag reader finds one, and nothing is lost.
    const std::string& shown = bea.chat->messages.back();
    EXPECT_EQ(shown, ks_ChatRoom::FormatLine(Target::All, "Ada", c.arrives));
    EXPECT_EQ(ui::Text::stripRichText(shown), shown);
  }
}

TEST_F(RoomChatTest, TheRelayRefusesWhatTheGameWouldNeverSend) {
  Chatter& ada = Join("Ada", Team::Delta);
  Chatter& bea = Join("Bea", Team::Delta);
  Chatter& cid = Join("Cid", Team::Recon);
  struct Case {
    const char* name;
    net::RpcTarget target;
    std::vector<net::Value> args;
  };
  const std::vector<Case> cases{
      {"too long",
       net::RpcTarget::AllViaServer,
       {std::string(kMaxChatCharacters + 1, 'x'), std::int32_t{0}}},
      {"empty", net::RpcTarget::AllViaServer, {std::string(" \n "), std::int32_t{0}}},
      {"unknown target", net::RpcTarget::AllViaServer, {std::string("hi"), std::int32_t{7}}},
      {"no target", net::RpcTarget::AllViaServer, {std::string("hi")}},
      {"not through the server", net::RpcTarget::Others, {std::string("hi"), std::int32_t{0}}},
      // A team line sent straight to an enemy would bypass the relay's team list.
      {"a team line to one enemy", net::RpcTarget::Player, {std::string("hi"), std::int32_t{1}}},
  };
  engine::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.target == net::RpcTarget::Player)
      ada.peer->client().rpc(1, std::string(ChatCall::name), cid.peer->actor(), c.args);
    else
      Forge(ada, c.target, c.args);
    run(0.5);
    EXPECT_EQ(bea.arrivals, 0);
    EXPECT_EQ(cid.arrivals, 0);
  }
  EXPECT_TRUE(log.contains("Room rules refused Chat from actor 1: chat line too long"));
  EXPECT_TRUE(log.contains("Room rules refused Chat from actor 1: empty chat line"));
  EXPECT_TRUE(
      log.contains("Room rules refused Chat from actor 1: chat not sent through the server"));
}

TEST_F(RoomChatTest, EachSenderKeepsToTheChatRateOnTheRelay) {
  Chatter& ada = Join("Ada", Team::Delta);
  Chatter& bea = Join("Bea", Team::Delta);
  const MatchRulesSettings rate;
  const int burst = static_cast<int>(rate.chatBurst);
  engine::LogCapture log;
  for (int i = 0; i < 10; ++i) Say(ada, Target::All, "spam " + std::to_string(i));
  run(0.5);
  ASSERT_EQ(static_cast<int>(bea.received.size()), burst);
  EXPECT_EQ(bea.received.back().text, "spam " + std::to_string(burst - 1));
  EXPECT_TRUE(log.contains("Room rules refused Chat from actor 1: over the chat rate"));
  // Another sender has a budget of its own.
  Say(bea, Target::All, "me too");
  run(0.5);
  EXPECT_EQ(ada.received.back().text, "me too");
  // The budget refills with time: one line per 1/rate seconds.
  run(1.0 / rate.chatLinesPerSecond);
  Say(ada, Target::All, "later");
  run(0.5);
  EXPECT_EQ(bea.received.back().text, "later");
}

}  // namespace
}  // namespace zorn::game::testing
