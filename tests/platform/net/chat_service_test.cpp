// The relay's chat: public channels with history, private messages by
// identity, the text cap and the line rate, and device sessions.

#include <gtest/gtest.h>

#include <algorithm>

#include "net_harness.h"
#include "platform/net/chat_client.h"
#include "protocol_samples.h"

namespace zorn::net::testing {
namespace {

// What a chat client heard, line by line.
struct ChatRecorder : ChatListener {
  // Deliveries of every kind share this one list, each with its own prefix, so a test can check
  // the order of events and what came last. Refusals are kept apart and never disturb
  // lines.back().
  std::vector<std::string> lines;
  std::vector<std::string> refusals;
  void OnConnected() override { lines.push_back("connected"); }
  void OnSubscribed(const std::vector<std::string>& channels) override {
    for (const auto& c : channels) lines.push_back("subscribed " + c);
  }
  void OnGetMessages(const std::string& channel, const ChatLine& line) override {
    lines.push_back(channel + " " + line.senderName + ": " + line.text);
  }
  void OnPrivateMessage(const ChatLine& line, const std::string&) override {
    lines.push_back("private " + line.senderName + ": " + line.text);
  }
  void OnPrivateBytes(const ChatLine& line, const std::vector<std::uint8_t>& bytes,
                      const std::string&) override {
    // Keeps the size, not the content, so tests tell binary messages apart by their length.
    lines.push_back("bytes " + line.senderName + " " + std::to_string(bytes.size()));
  }
  void DebugReturn(const std::string& message) override { refusals.push_back(message); }
};

// One chat user. The chat client reports into heard, so heard is declared first and outlives it.
struct Chatter {
  TestClient* network = nullptr;
  ChatRecorder heard;
  std::unique_ptr<ChatClient> chat;
};

class ChatTest : public ::testing::Test {
 protected:
  // Declared before the chatters, so it is destroyed after them: their chat clients use network
  // clients obtained from this harness.
  Harness h;
  // Held by pointer because tests keep references from several chatter() calls, and growth of the
  // vector must not move the objects behind them.
  std::vector<std::unique_ptr<Chatter>> chatters;

  // Brings up a user ready to chat. Connect only starts the process; the step lets the relay
  // answer, and CanChat confirms it before the test goes on.
  Chatter& chatter(const std::string& name) {
    auto& c = *chatters.emplace_back(std::make_unique<Chatter>());
    c.network = &h.connected(name);
    c.chat = std::make_unique<ChatClient>(*c.network->client, c.heard);
    EXPECT_TRUE(c.chat->Connect());
    step();
    EXPECT_TRUE(c.chat->CanChat()) << name;
    return c;
  }
  void step(double seconds = 0.2) {
    // Network and chat advance together, one 60 Hz frame at a time: the harness runs first, then
    // each chat client is serviced. With h.run alone the chat clients would not be serviced.
    for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
      h.run(1.0 / 60.0);
      for (auto& c : chatters) c->chat->Service();
    }
  }
};

TEST_F(ChatTest, PublicLinesReachSubscribersAndLaterOnesGetTheHistory) {
  Chatter& ada = chatter("Ada");
  Chatter& bob = chatter("Bob");
  ada.chat->Subscribe({"global"}, 0);
  bob.chat->Subscribe({"global"}, 0);
  // Both subscriptions must be in place before the first line is published, or Bob could miss it.
  step();
  for (int i = 1; i <= 3; ++i) ada.chat->PublishMessage("global", "line " + std::to_string(i));
  step();
  EXPECT_EQ(bob.chat->FindChannel("global")->ToStringMessages(),
            "Ada: line 1\nAda: line 2\nAda: line 3");

  // A late subscriber gets the last lines it asked for, sender stamped by the relay.
  Chatter& cid = chatter("Cid");
  cid.chat->Subscribe({"global"}, 2);
  step();
  const ChatChannel* seen = cid.chat->FindChannel("global");
  ASSERT_NE(seen, nullptr);
  ASSERT_EQ(seen->messages.size(), 2u);
  EXPECT_EQ(seen->messages[0].text, "line 2");
  // The sender field is compared with the identity, not the nickname, which is what private
  // messages are addressed by.
  EXPECT_EQ(seen->messages[0].sender, ada.network->client->identity());
  // Not subscribed: nothing is published.
  cid.chat->PublishMessage("elsewhere", "hello");
  step();
  ASSERT_FALSE(cid.heard.refusals.empty());
  EXPECT_NE(cid.heard.refusals.back().find("not subscribed"), std::string::npos);
}

TEST_F(ChatTest, PrivateMessageReachesOnlyItsAddresseeByIdentity) {
  Chatter& ada = chatter("Ada");
  Chatter& bob = chatter("Bob");
  Chatter& eve = chatter("Eve");
  const std::string bobId = bob.network->client->identity();
  ASSERT_FALSE(bobId.empty());
  EXPECT_NE(bobId, ada.network->client->identity());
  ada.chat->SendPrivateMessage(bobId, "psst");
  step();
  EXPECT_EQ(bob.heard.lines.back(), "private Ada: psst");
  EXPECT_EQ(ada.heard.lines.back(), "private Ada: psst");  // the sender's own copy
  // Searches everything Eve heard, since a leaked line need not be the last one.
  EXPECT_TRUE(std::none_of(eve.heard.lines.begin(), eve.heard.lines.end(),
                           [](const std::string& l) { return l.find("psst") != l.npos; }));
  // Both see the conversation under their own channel name for the partner.
  EXPECT_NE(bob.chat->FindChannel(bob.chat->PrivateChannelName(ada.network->client->identity())),
            nullptr);
  // A nickname is no address.
  ada.chat->SendPrivateMessage("Bob", "by name");
  step();
  // Still the earlier line, so the message addressed by nickname did not get through to Bob.
  EXPECT_EQ(bob.heard.lines.back(), "private Ada: psst");
  ASSERT_FALSE(ada.heard.refusals.empty());
  EXPECT_NE(ada.heard.refusals.back().find("not online"), std::string::npos);
}

TEST_F(ChatTest, ABinaryPrivateMessageCarriesItsBytesToItsAddresseeAlone) {
  Chatter& ada = chatter("Ada");
  Chatter& bob = chatter("Bob");
  Chatter& eve = chatter("Eve");
  const std::string bobId = bob.network->client->identity();
  // The zero in the middle matters: code treating the bytes as a C string would deliver one byte
  // instead of three.
  ASSERT_TRUE(ada.chat->SendPrivateMessage(bobId, std::vector<std::uint8_t>{1, 0, 255}));
  step();
  EXPECT_EQ(bob.heard.lines.back(), "bytes Ada 3");
  EXPECT_EQ(ada.heard.lines.back(), "bytes Ada 3");  // the sender's own copy
  EXPECT_NE(eve.heard.lines.back(), "bytes Ada 3");
  // Bytes are no lines of a conversation.
  EXPECT_EQ(bob.chat->FindChannel(bob.chat->PrivateChannelName(ada.network->client->identity())),
            nullptr);
  // To oneself: one copy.
  ASSERT_TRUE(ada.chat->SendPrivateMessage(ada.network->client->identity(),
                                           std::vector<std::uint8_t>(2048, 0)));
  step();
  // Counted rather than read from the end, because a doubled copy would look the same there. The
  // length 2048 sets it apart from the 3-byte message above.
  EXPECT_EQ(std::count(ada.heard.lines.begin(), ada.heard.lines.end(), "bytes Ada 2048"), 1);
  // Over the cap, or nothing at all, is not sent.
  EXPECT_FALSE(ada.chat->SendPrivateMessage(bobId, std::vector<std::uint8_t>(maxChatBytes + 1)));
  // The typed empty vector selects the overload for bytes. The refusal is the return value itself,
  // so no step is needed.
  EXPECT_FALSE(ada.chat->SendPrivateMessage(bobId, std::vector<std::uint8_t>{}));
}

TEST_F(ChatTest, TextIsCappedInCharactersAndLinesByRate) {
  // Starts from the current settings and changes three chat limits, leaving the rest of the server
  // as it was. Done before Ada connects, so her session runs under them from the start.
  h.server.setSettings([&] {
    ServerSettings s = h.server.settings();
    s.chat.maxCharacters = 5;
    s.chat.lineBurst = 3;
    s.chat.linesPerSecond = 0.5;
    return s;
  }());
  Chatter& ada = chatter("Ada");
  ada.chat->Subscribe({"global"}, 0);
  step();
  struct Case {
    std::string text;
    const char* refusal;  // none: relayed
  };
  // The accepted text comes first and uses up one line of the burst. The refused ones must not use
  // up any, as the rate check after the loop counts on two more lines getting through.
  const Case cases[] = {
      {"äöüßé", nullptr},  // five characters in ten bytes
      {"abcdef", "6 characters (limit 5)"},
      {"   ", "empty chat text"},
      {"a\x1b[2J", "control character"},
      {"\xC3(", "not UTF-8"},
      {"\xC0\xAF", "not UTF-8"},  // an overlong "/"
  };
  for (const Case& c : cases) {
    // Refusals pile up over the cases, so each case is judged by how many it adds.
    const std::size_t before = ada.heard.refusals.size();
    ada.chat->PublishMessage("global", c.text);
    step();
    if (c.refusal) {
      ASSERT_EQ(ada.heard.refusals.size(), before + 1) << c.text;
      EXPECT_NE(ada.heard.refusals.back().find(c.refusal), std::string::npos)
          << ada.heard.refusals.back();
    } else {
      EXPECT_EQ(ada.heard.refusals.size(), before) << c.text;
      // The publisher is a subscriber too, so her own line coming back unchanged shows that it was
      // relayed.
      EXPECT_EQ(ada.heard.lines.back(), "global Ada: " + c.text);
    }
  }
  // The burst of three has one line left (the first case took one); the next waits 2 s.
  for (int i = 0; i < 3; ++i) ada.chat->PublishMessage("global", "x" + std::to_string(i));
  step();
  // Three lines sent at once against a burst of 3: one went to the table and about 1.2 s of steps
  // at 0.5 a second give back 0.6, leaving about 2.6. So x0 and x1 pass, x2 is refused, and the
  // channel holds three messages.
  EXPECT_EQ(ada.chat->FindChannel("global")->messages.size(), 2u + 1u);
  EXPECT_NE(ada.heard.refusals.back().find("over the chat rate"), std::string::npos);
  // 2.1 s at 0.5 lines a second gives back 1.05, enough for one line even from an empty allowance.
  step(2.1);
  ada.chat->PublishMessage("global", "later");
  step();
  EXPECT_EQ(ada.heard.lines.back(), "global Ada: later");
}

TEST_F(ChatTest, ChatWaitsForTheSessionAndForgedRequestsAreRefused) {
  // A raw client sends protocol messages directly, without ChatClient, so the answers here are the
  // relay's own.
  RawClient& raw = h.addRaw();
  raw.send(Hello{protocolVersion, "1.0", "raw", ""});
  h.run(0.2);
  raw.send(ChatPublish{"global", "no session"});
  h.run(0.2);
  ASSERT_NE(raw.last<ChatRefused>(), nullptr);
  EXPECT_EQ(raw.last<ChatRefused>()->reason, "no session open");
  // Sent back to back: the subscription must find the session already open, so this relies on the
  // relay handling messages in order.
  raw.send(OpenSession{""});
  raw.send(ChatSubscribe{{"a:b"}, 0});  // a private conversation's name
  h.run(0.2);
  ASSERT_NE(raw.last<SessionOpened>(), nullptr);
  // A different reason from the first refusal, which shows that the session check was passed and
  // the channel name was what failed.
  EXPECT_NE(raw.last<ChatRefused>()->reason.find("':' in channel"), std::string::npos);
  EXPECT_FALSE(raw.closed);
}

TEST_F(ChatTest, FriendLookupShowsOnlineStateAndOnlyRoomsOthersMaySee) {
  Chatter& ada = chatter("Ada");
  Chatter& bob = chatter("Bob");
  Chatter& cid = chatter("Cid");
  Chatter& dee = chatter("Dee");
  RoomOptions open = named("open");
  RoomOptions hidden = named("hidden");
  hidden.isVisible = false;
  RoomOptions locked = named("locked");
  locked.password = "secret";
  bob.network->client->createRoom(open);
  cid.network->client->createRoom(hidden);
  dee.network->client->createRoom(locked);
  step(0.5);
  const std::string gone = "u000000000000000000000000";
  // Each FriendStates message replaces the whole of this, so the checks below see the latest one.
  FriendStates states;
  auto heard = [&](const Message& m) {
    if (auto* s = std::get_if<FriendStates>(&m)) states = *s;
  };
  struct Sink : ClientListener {
    std::function<void(const Message&)> call;
    void onSocialMessage(const Message& m) override { call(m); }
  } sink;
  sink.call = heard;
  // Declared after the sink and the states it writes to, so it is destroyed before them.
  ListenerSubscription subscription = ada.network->client->addListener(sink);
  auto idOf = [](Chatter& c) { return c.network->client->identity(); };
  ada.network->client->sendSocial(FriendLookup{{idOf(bob), idOf(cid), idOf(dee), gone}});
  step();
  // Must stop here on a wrong count, since the loop below indexes four entries. Answers are
  // matched to the lookup by position.
  ASSERT_EQ(states.friends.size(), 4u);
  struct Want {
    const char* nickname;
    bool online;
    const char* room;
  };
  // Cid is online but the hidden room's name is withheld, while a password does not hide Dee's
  // room. The unknown identity still gets an entry, offline and without a nickname.
  const Want wants[] = {
      {"Bob", true, "open"}, {"Cid", true, ""}, {"Dee", true, "locked"}, {"", false, ""}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(states.friends[i].nickname, wants[i].nickname) << i;
    EXPECT_EQ(states.friends[i].online, wants[i].online) << i;
    EXPECT_EQ(states.friends[i].room, wants[i].room) << i;
  }
  // An invisible friend looks offline, and the watcher hears of the change.
  bob.chat->SetOnlineStatus(chatStatusInvisible);
  step();
  ada.network->client->sendSocial(FriendLookup{{idOf(bob)}});
  step();
  ASSERT_EQ(states.friends.size(), 1u);
  EXPECT_FALSE(states.friends[0].online);
  EXPECT_EQ(states.friends[0].room, "");
  // A friend's room is joined like any other: the password is still asked.
  ada.network->recorder.lines.clear();
  ada.network->client->joinRoom("locked");
  step();
  EXPECT_TRUE(ada.network->recorder.saw("join failed"));
  EXPECT_EQ(ada.network->recorder.lastError, ErrorCode::WrongPassword);
}

TEST(SessionTest, AReconnectingDeviceGetsItsIdentityBackAndAForgedKeyDoesNot) {
  Harness h;
  TestClient& first = h.connected("Ada");
  first->openSession();
  h.run(0.2);
  const std::string identity = first->identity();
  // The client puts the key it was given into its settings; handing that key to a new client is
  // what stands for the same device returning.
  const std::string key = first->settings().deviceKey;
  ASSERT_FALSE(identity.empty());
  ASSERT_FALSE(key.empty());
  first->disconnect();
  h.run(0.2);

  struct Case {
    const char* name;
    std::string key;
    bool same;
  };
  // The forged key has the right length, and the changed digit is picked to differ from the real
  // one: a final 0 becomes 1, any other becomes 0.
  const Case cases[] = {
      {"the kept key", key, true},
      {"a forged key", std::string(key.size(), 'a'), false},
      {"the key with one digit changed",
       key.substr(0, key.size() - 1) + (key.back() == '0' ? "1" : "0"), false},
      {"no key", "", false},
  };
  for (const Case& c : cases) {
    // The same nickname every time, so only the key can bring the old identity back.
    TestClient& again = h.addClient("Ada");
    again->settings().deviceKey = c.key;
    again->openSession();  // asked for once connected
    again->connect();
    h.run(0.5);
    // Compares two truths, so it fails both when the real key loses the identity and when a wrong
    // key gains it.
    EXPECT_EQ(again->identity() == identity, c.same) << c.name;
    EXPECT_FALSE(again->identity().empty()) << c.name;
    // A device that was not known gets a key of its own; the known one keeps its.
    EXPECT_EQ(again->settings().deviceKey == key, c.same) << c.name;
    // Leaves before the next case, so that no earlier client is still online with the identity.
    again->disconnect();
    h.run(0.2);
  }
}

}  // namespace
}  // namespace zorn::net::testing
