// Rules a room carries: the server asks them about every call, stream update
// and property write, with the sender it stamped, and relays only what they
// accept.

#include "platform/net/room_rules.h"
#include "platform/engine/log.h"
#include "platform/net/room_server.h"
#include "platform/net/text_rules.h"
#include "tests/platform/net/net_harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zorn::net {
namespace {

using testing::Harness;
using testing::RawClient;
using testing::TestClient;

// Refuses what carries the marker "forged": a call of that name, a stream
// whose first value is the text, a property of that key. Reads the arguments
// of "SyncDamage" only.
struct MarkerRules : RoomRules {
  struct Seen {
    std::string what;
    std::int32_t sender;
    std::size_t values;
  };
  std::vector<Seen> seen;
  std::vector<std::string> members;

  bool readsCall(std::string_view method) const override { return method == "SyncDamage"; }
  bool readsStreams() const override { return true; }
  RuleVerdict onCall(const RuledCall& call) override {
    seen.push_back({std::string(call.method), call.sender, call.args.size()});
    return call.method == "forged" ? RuleVerdict::refuse("marked forged") : RuleVerdict::accept();
  }
  RuleVerdict onStream(const RuledStream& stream) override {
    seen.push_back({"stream", stream.sender, stream.values.size()});
    std::string text;
    if (!stream.values.reader().read(text) || (text != "forged" && text != "too far"))
      return RuleVerdict::accept();
    RuleVerdict verdict = RuleVerdict::refuse("marked forged");
    // A pose too far is answered with the last good one.
    if (text == "too far")
      verdict.correction = RuledCorrection{stream.viewId, "Corrected", {Value(7)}};
    return verdict;
  }
  RuleVerdict onProperties(const RuledProperties& write) override {
    seen.push_back({"properties", write.sender, write.properties->size()});
    return write.properties->contains("forged") ? RuleVerdict::refuse("marked forged")
                                                : RuleVerdict::accept();
  }
  void onJoined(std::int32_t actor, const std::string& nickname, bool /*returning*/) override {
    members.push_back("+" + std::to_string(actor) + " " + nickname);
  }
  void onLeft(std::int32_t actor) override { members.push_back("-" + std::to_string(actor)); }
};

class RoomRulesTest : public ::testing::Test {
 protected:
  RoomRulesTest() : h({}, 1, settingsWithRules()) {
    NetworkView* view = watcher->addSceneView(1);
    view->addMethod("Hit", [&](std::span<const Value>, const MessageInfo&) { ++hits; });
    view->addMethod("SyncDamage", [&](std::span<const Value>, const MessageInfo&) { ++hits; });
    view->addMethod("forged", [&](std::span<const Value>, const MessageInfo&) { ++hits; });
    view->addMethod("Corrected", [&](std::span<const Value> args, const MessageInfo& info) {
      corrections.push_back({info.senderActor, args.empty() ? 0 : args[0].valueOr(0)});
    });
    view->setSerializer([&](NetworkStream&, const MessageInfo&) { ++streams; });
  }

  ServerSettings settingsWithRules() {
    ServerSettings settings;
    settings.roomRules = [this](const std::string& room, const Hashtable&) {
      auto rules = std::make_unique<MarkerRules>();
      made.push_back({room, rules.get()});
      return rules;
    };
    return settings;
  }

  struct Made {
    std::string room;
    MarkerRules* rules;
  };
  std::vector<Made> made;
  // The raw client makes the room, so it is the master and may stream the
  // room object (view 1) that the watcher observes.
  std::int32_t rawCreatesTheRoom() {
    raw.send(Hello{protocolVersion, "1.0", "mallory", "m-id"});
    h.run(0.1);
    RoomOptions options;
    options.name = "r";
    raw.send(CreateRoom{options});
    h.run(0.1);
    const JoinedRoom* joined = raw.last<JoinedRoom>();
    return joined != nullptr ? joined->localActor : 0;
  }

  Harness h;
  RawClient& raw = h.addRaw();
  std::int32_t rawActor = rawCreatesTheRoom();
  TestClient& watcher = joins("watcher");

  TestClient& joins(const std::string& nickname) {
    TestClient& c = h.connected(nickname);
    c->joinRoom("r");
    h.run(0.2);
    return c;
  }
  int hits = 0;
  int streams = 0;
  std::vector<std::pair<std::int32_t, int>> corrections;  // sender, value
};

TEST_F(RoomRulesTest, EveryCallStreamAndPropertyWriteIsJudgedWithTheStampedSender) {
  ASSERT_EQ(made.size(), 1u);
  ASSERT_NE(rawActor, 0);
  MarkerRules& rules = *made[0].rules;
  EXPECT_EQ(made[0].room, "r");
  // The argument claims to be actor 2; the rules see who really sent it.
  raw.send(CallMethod{1, "SyncDamage", RpcTarget::Others, 0, {Value(10.0f), Value(PlayerRef{2})}});
  raw.send(CallMethod{1, "Hit", RpcTarget::Others, 0, {Value(1), Value(2), Value(3)}});
  raw.send(StreamUpdate{1, {Value(std::string("pose")), Value(1.0f)}});
  raw.send(SetProperties{0, Hashtable{{"Round", 2}}});
  h.run(0.2);
  ASSERT_EQ(rules.seen.size(), 4u);
  for (const auto& s : rules.seen) EXPECT_EQ(s.sender, rawActor) << s.what;
  EXPECT_EQ(rules.seen[0].what, "SyncDamage");
  EXPECT_EQ(rules.seen[0].values, 2u);  // read: shown its arguments
  EXPECT_EQ(rules.seen[1].values, 0u);  // not read: judged by name
  EXPECT_EQ(rules.seen[2].values, 2u);
  EXPECT_EQ(hits, 2);
  EXPECT_EQ(streams, 1);
  EXPECT_EQ(watcher->currentRoom()->customProperties.get("Round").valueOr(0), 2);
}

struct ForgedCase {
  const char* what;
  std::function<void(RawClient&)> send;
  const char* line;
};

TEST_F(RoomRulesTest, ARefusedMessageReachesNoOneAndLogsTheRule) {
  const std::vector<ForgedCase> cases = {
      {"call",
       [](RawClient& r) {
         r.send(CallMethod{1, "forged", RpcTarget::All, 0, {}});
       },
       "Room rules refused forged from actor 1: marked forged"},
      {"stream",
       [](RawClient& r) {
         r.send(StreamUpdate{1, {Value(std::string("forged"))}});
       },
       "Room rules refused a stream update from actor 1: marked forged"},
      {"property",
       [](RawClient& r) {
         r.send(SetProperties{0, Hashtable{{"forged", 1}}});
       },
       "Room rules refused a property write from actor 1: marked forged"},
  };
  for (const ForgedCase& c : cases) {
    engine::LogCapture log;
    const std::uint64_t refused = h.server.counters().refused;
    c.send(raw);
    h.run(0.2);
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, c.line)) << c.what;
    EXPECT_EQ(h.server.counters().refused, refused + 1) << c.what;
  }
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(streams, 0);
  EXPECT_FALSE(watcher->currentRoom()->customProperties.contains("forged"));
  EXPECT_FALSE(raw.closed);  // refused, not dropped: the room plays on
}

TEST_F(RoomRulesTest, TheRulesFollowWhoIsInTheRoom) {
  MarkerRules& rules = *made[0].rules;
  const std::int32_t watcherActor = watcher->localPlayer()->actorNumber;
  watcher->leaveRoom();
  h.run(0.2);
  EXPECT_EQ(rules.members,
            (std::vector<std::string>{"+" + std::to_string(rawActor) + " mallory",
                                      "+" + std::to_string(watcherActor) + " watcher",
                                      "-" + std::to_string(watcherActor)}));
}

TEST_F(RoomRulesTest, ACorrectionReachesTheWholeRoomInTheServersName) {
  raw.send(StreamUpdate{1, {Value(std::string("too far"))}});
  h.run(0.2);
  EXPECT_EQ(streams, 0);
  // Actor 0 is the service: no client can send as it.
  EXPECT_EQ(corrections, (std::vector<std::pair<std::int32_t, int>>{{0, 7}}));
  EXPECT_TRUE(raw.last<MethodCalled>() != nullptr && raw.last<MethodCalled>()->sender == 0);
}

TEST_F(RoomRulesTest, ASecondPlayerOfTheSameNameIsToldApartInTheRoom) {
  TestClient& first = joins("Ada");
  TestClient& second = joins("Ada");
  TestClient& third = joins("Ada");
  EXPECT_EQ(first->localPlayer()->nickName, "Ada");
  EXPECT_EQ(second->localPlayer()->nickName, "Ada (2)");
  EXPECT_EQ(third->localPlayer()->nickName, "Ada (3)");
  // Every client knows each by the same name, and so do the rules.
  EXPECT_EQ(first->player(second->localPlayer()->actorNumber)->nickName, "Ada (2)");
  EXPECT_EQ(made[0].rules->members.back(),
            "+" + std::to_string(third->localPlayer()->actorNumber) + " Ada (3)");
  // A name at the length limit is cut to make room for its mark.
  const std::string name(maxNicknameCharacters, 'x');
  TestClient& longOne = joins(name);
  TestClient& longTwo = joins(name);
  ASSERT_TRUE(longOne->localPlayer() && longTwo->localPlayer());
  EXPECT_EQ(longOne->localPlayer()->nickName, name);
  EXPECT_EQ(longTwo->localPlayer()->nickName, std::string(maxNicknameCharacters - 4, 'x') + " (2)");
}

}  // namespace
}  // namespace zorn::net
