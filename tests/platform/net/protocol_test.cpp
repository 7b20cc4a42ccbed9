/*
 * Checks the wire format from both ends: what encode() writes must come back through decode()
 * unchanged, and bytes that break a rule must be refused with the message kind, the field and the
 * problem named. Bad input comes from encoding out-of-range messages, from helpers that change
 * finished bytes, or from byte lists written by hand. The schema checks run at compile time, so a
 * broken table stops the build. The later tests leave messages aside and drive ByteWriter,
 * ByteReader and Hashtable directly.
 */
#include "platform/net/protocol.h"

#include "platform/engine/log.h"
#include "platform/net/wire.h"

#include "tests/platform/net/protocol_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace zorn::net {

// A record whose table forgot a member: the completeness check must see it.
struct TwoFields {
  std::int32_t a = 0;
  std::string b;
};
template <>
struct schema::Schema<TwoFields> {
  static constexpr std::string_view name = "TwoFields";
  // Lists a but not b, so memberCount gives 2 while the table has one entry. The first two asserts
  // below rest on that difference.
  static constexpr auto fields = std::tuple{schema::field("a", &TwoFields::a, 0, 1)};
};
static_assert(schema::memberCount<TwoFields> == 2);
static_assert(!schema::tableIsComplete<TwoFields>(), "a missing table entry must be caught");
static_assert(schema::memberCount<JoinedRoom> == 10);

namespace {

using testing::named;
using testing::samples;

TEST(Protocol, EveryMessageKindHasASample) {
  // Holds variant indices, so several samples of one kind count once. The tests that loop over
  // samples() reach a kind only if it has a sample here.
  std::set<std::size_t> tags;
  for (const auto& m : samples()) tags.insert(m.index());
  EXPECT_EQ(tags.size(), messageKindCount);
}

TEST(Protocol, EveryMessageSurvivesARoundTrip) {
  for (const auto& message : samples()) {
    SCOPED_TRACE(std::string(messageName(message)));
    auto bytes = encode(message);
    Decoded decoded = decode(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error.field << ": " << decoded.error.problem;
    EXPECT_EQ(decoded.message->index(), message.index());
    // Compares bytes, so a value lost or changed in decoding shows up when it is written again. A
    // field that both directions skip would not show here, which is why the next test reads the
    // members one by one.
    EXPECT_EQ(encode(*decoded.message), bytes);
  }
}

TEST(Protocol, DecodedFieldsKeepTheirValues) {
  auto bytes =
      encode(CallMethod{2001, "FireSync", RpcTarget::Player, 4, {Value(PlayerRef{2}), Value("x")}});
  Decoded decoded = decode(bytes);
  ASSERT_TRUE(decoded.ok());
  const auto& call = std::get<CallMethod>(*decoded.message);
  EXPECT_EQ(call.viewId, 2001);
  EXPECT_EQ(call.method, "FireSync");
  EXPECT_EQ(call.target, RpcTarget::Player);
  EXPECT_EQ(call.targetActor, 4);
  ASSERT_EQ(call.args.size(), 2u);
  EXPECT_EQ(call.args[0], Value(PlayerRef{2}));
  EXPECT_EQ(call.args[1], Value("x"));
}

Value nested(int depth) {
  // Starts from an int and wraps it in one more single-element array per round: nested(2) is
  // [[1]], and the nested(20) used below is deeper than the decoder allows.
  Value v = 1;
  for (int i = 0; i < depth; ++i) v = Value(std::vector<Value>{v});
  return v;
}

std::vector<std::uint8_t> patched(std::vector<std::uint8_t> bytes, std::size_t at,
                                  std::uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}

std::vector<std::uint8_t> withTail(std::vector<std::uint8_t> bytes, std::uint8_t extra) {
  bytes.push_back(extra);
  return bytes;
}

std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> bytes) {
  bytes.pop_back();
  return bytes;
}

struct RejectCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  const char* message;
  // A nested field has a dotted path such as options.name. The words kind and end stand for the
  // leading byte and for what follows the last field.
  const char* field;
  const char* problem;  // a part of the problem text
};

TEST(Protocol, DecoderRejectsBadInputAndNamesTheField) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // encode() writes bad values as they are. The patched offsets follow the layout: in RaiseEvent
  // the kind, code, receivers and empty target count fill bytes 0 to 3, so byte 4 is the type of
  // content; in SetRoomState byte 1 is isOpen. In the hand-written lists each 0xff has its
  // continuation bit set, so the number never ends, and 13, 5, 0, 0, 0, 50 is a kind, a four-byte
  // view id 5 and a count of 50 with no values behind it.
  const std::vector<RejectCase> cases = {
      {"empty input", {}, "message", "kind", "empty"},
      {"unknown kind", {250}, "message", "kind", "unknown kind 250"},
      {"version zero", encode(Hello{0, "1.0", "a", "b"}), "Hello", "version", "outside"},
      {"empty room name", encode(JoinRoom{"", ""}), "JoinRoom", "name", "too short"},
      {"room name too long", encode(JoinRoom{std::string(65, 'x'), ""}), "JoinRoom", "name",
       "too long"},
      {"nested name too long", encode(CreateRoom{named(std::string(65, 'x'))}), "CreateRoom",
       "options.name", "too long"},
      {"call target out of range", encode(CallMethod{5, "M", static_cast<RpcTarget>(9), 0, {}}),
       "CallMethod", "target", "9 outside [0, 7]"},
      {"view id zero", encode(CallMethod{0, "M", RpcTarget::All, 0, {}}), "CallMethod", "viewId",
       "outside"},
      {"negative actor", encode(SetProperties{-1, Hashtable{{"a", 1}}}), "SetProperties", "actor",
       "outside"},
      {"empty property set", encode(SetProperties{0, {}}), "SetProperties", "properties",
       "too few"},
      {"position not finite",
       encode(Instantiate{1001, "P", {nan, 0, 0}, {1, 0, 0, 0}, 0, false, {}}), "Instantiate",
       "position", "not finite"},
      {"event code reserved", encode(RaiseEvent{230, EventReceivers::All, {}, Value()}),
       "RaiseEvent", "code", "outside"},
      {"value nested too deep", encode(RaiseEvent{1, EventReceivers::All, {}, nested(20)}),
       "RaiseEvent", "content", "nested too deep"},
      {"unknown value type",
       patched(encode(RaiseEvent{1, EventReceivers::All, {}, Value()}), 4, 200), "RaiseEvent",
       "content", "unknown value type"},
      {"bool not 0 or 1", patched(encode(SetRoomState{true, true}), 1, 7), "SetRoomState", "isOpen",
       "not a boolean"},
      {"truncated", truncated(encode(Ping{5})), "Ping", "clientTime", "truncated"},
      {"trailing bytes", withTail(encode(LeaveRoom{}), 0), "LeaveRoom", "end", "1 trailing"},
      {"argument list too long", encode(StreamUpdate{5, std::vector<Value>(65, Value(1))}),
       "StreamUpdate", "values", "too many"},
      {"stream view id zero", encode(StreamData{0, 5, 0, 0, {}}), "StreamData", "viewId",
       "outside"},
      {"compact sender past the actor range",
       encode(MethodCalled{maxActorNumber + 1, 0, 5, "M", {}}), "MethodCalled", "sender",
       "outside"},
      {"compact view id never ends",
       {static_cast<std::uint8_t>(29), 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       "StreamData",
       "viewId",
       "overlong"},
      {"count larger than input",
       {static_cast<std::uint8_t>(13), 5, 0, 0, 0, 50},
       "StreamUpdate",
       "values",
       "truncated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Decoded decoded = decode(c.bytes);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error.message, c.message);
    EXPECT_EQ(decoded.error.field, c.field);
    EXPECT_NE(decoded.error.problem.find(c.problem), std::string::npos) << decoded.error.problem;
  }
}

// What a player pays most for is the header of each relayed stream update
// and call: a tag, small ids in one or two bytes, the stream's time in two,
// its serial and delta base in one each.
TEST(Protocol, RelayedHeadersAreCompact) {
  struct Case {
    const char* what;
    Message message;
    std::size_t headerBytes;  // all but the value list's count byte
  };
  // Compact ids take seven bits a byte: view 7 and actor 16 fit in one, while actor 200 and view
  // 16'001 need two. A method name costs a length byte plus its letters, so Fire adds 5 and an
  // empty name 1. CallMethod has its view id and target actor in four bytes each, hence its two
  // 4s.
  const std::vector<Case> cases = {
      {"stream of a player's object", StreamData{16'001, 0xBEEF, 9, 0, {}}, 1 + 2 + 2 + 2},
      {"stream of a scene view", StreamData{7, 0, 200, 31, {}}, 1 + 1 + 2 + 2},
      {"call naming its method", MethodCalled{16, -5, 16'001, "Fire", {}, 3},
       1 + 1 + 4 + 2 + 1 + 5},
      {"call by its method id", MethodCalled{16, -5, 16'001, "", {}, 3}, 1 + 1 + 4 + 2 + 1 + 1},
      {"call to the server by id", CallMethod{16'001, "", RpcTarget::Others, 0, {}, 3},
       1 + 4 + 1 + 1 + 1 + 4},
      {"event from actor 200", EventRaised{200, 101, Value()}, 1 + 2 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> bytes = encode(c.message);
    // The extra byte is the count of the empty value list; for EventRaised it is the type byte of
    // the null content.
    EXPECT_EQ(bytes.size(), c.headerBytes + 1);
    Decoded decoded = decode(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error.field << ": " << decoded.error.problem;
    EXPECT_EQ(encode(*decoded.message), bytes);
  }
}

// The reader knows the server time to well within half of 65.5 s, so the low
// 16 bits give back the whole stamp, across the int32 wrap too.
TEST(Protocol, AStreamsTimeComesBackFromItsLowBitsNearTheReadersClock) {
  struct Case {
    std::int32_t stamped;
    std::int32_t readerNow;
  };
  const std::int32_t maxTime = std::numeric_limits<std::int32_t>::max();
  const std::int32_t minTime = std::numeric_limits<std::int32_t>::min();
  // The pairs put the reader both after and before the stamp. 65'530 read at 65'541 crosses a
  // multiple of 65'536, where the reader's own low bits have restarted at 5. maxTime - 10 and
  // minTime + 90 are only 101 apart across the wrap, and 0 at 32'000 comes close to the limit of
  // 32'768.
  for (const Case& c : {Case{50'000, 50'120}, Case{50'000, 49'000}, Case{65'530, 65'541},
                        Case{0, 32'000}, Case{maxTime - 10, minTime + 90},
                        Case{minTime + 5, maxTime - 200}, Case{-70'000, -40'000}}) {
    EXPECT_EQ(streamTimeOf(streamTimeBits(c.stamped), c.readerNow), c.stamped)
        << c.stamped << " read at " << c.readerNow;
  }
}

TEST(Protocol, DroppedMessageIsOneFixedLogLine) {
  // Has to exist before decode() runs: the single entry expected below then also shows that the
  // decoder logs nothing itself.
  engine::LogCapture capture;
  Decoded decoded = decode(encode(JoinRoom{"", ""}));
  logDropped("peer 7", decoded.error);
  ASSERT_EQ(capture.entries().size(), 1u);
  EXPECT_EQ(capture.entries()[0].message,
            "Dropped malformed message from peer 7: JoinRoom failed on name (too short)");
}

TEST(Protocol, ValuesOfEveryTypeSurviveTheWire) {
  Hashtable table{{"a", 1}, {"b", Value(std::vector<std::string>{"x", "y"})}};
  const std::vector<Value> values = {
      Value(),
      Value(true),
      Value(std::uint8_t{200}),
      Value(-7),
      Value(std::int64_t{1} << 40),
      Value(1.25f),
      Value(2.5),
      Value("text"),
      Value(Vector2{1, 2}),
      Value(Vector3{1, 2, 3}),
      Value(Quaternion{0.5f, 0.5f, 0.5f, 0.5f}),
      Value(PlayerRef{9}),
      Value(table),
      Value(std::vector<bool>{true, false, true}),
      Value(std::vector<std::uint8_t>{1, 2, 3}),
      Value(std::vector<std::int32_t>{1, -2}),
      Value(std::vector<std::int64_t>{5}),
      Value(std::vector<float>{1.5f}),
      Value(std::vector<double>{2.5}),
      Value(std::vector<std::string>{"a", ""}),
      Value(std::vector<Vector2>{{1, 2}}),
      Value(std::vector<Vector3>{{1, 2, 3}, {4, 5, 6}}),
      Value(std::vector<Quaternion>{{1, 0, 0, 0}}),
      Value(std::vector<Value>{Value(1), Value("two"), Value(table)}),
  };
  // Collects the type tags seen, so a new value type without an entry in the list above fails the
  // count at the end.
  std::set<std::size_t> tags;
  for (const auto& v : values) {
    SCOPED_TRACE(toString(v));
    tags.insert(v.tag());
    std::vector<std::uint8_t> bytes;
    ByteWriter(bytes).value(v);
    ByteReader reader(bytes);
    Value back;
    ASSERT_TRUE(reader.value(back)) << reader.problem();
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(back, v);
  }
  EXPECT_EQ(tags.size(), valueTagCount);
}

TEST(Protocol, TableRejectsDuplicateKeys) {
  // Writes the table by hand, as a count of 2 and two pairs of key and value, to get the same key
  // onto the wire twice.
  std::vector<std::uint8_t> bytes;
  ByteWriter w(bytes);
  w.varuint(2);
  w.string("k");
  w.value(Value(1));
  w.string("k");
  w.value(Value(2));
  ByteReader reader(bytes);
  Hashtable table;
  EXPECT_FALSE(reader.table(table, 10));
  EXPECT_EQ(reader.problem(), "duplicate key");
}

TEST(Hashtable, MergeSetsRemovesAndReportsOnlyRealChanges) {
  Hashtable props{{"Kills", 1}, {"Team", "Delta"}};
  auto changed =
      props.merge(Hashtable{{"Kills", 2}, {"Team", "Delta"}, {"Gone", Value()}, {"Score", 10}});
  // Kills goes from 1 to 2 and Score is new, so both are reported. Team keeps its value, and Gone
  // is a null for a key that was not there, so neither counts as a change.
  EXPECT_EQ(changed, (std::vector<std::string>{"Kills", "Score"}));
  EXPECT_EQ(props.get("Kills"), Value(2));

  changed = props.merge(Hashtable{{"Team", Value()}});
  EXPECT_EQ(changed, std::vector<std::string>{"Team"});
  EXPECT_FALSE(props.contains("Team"));
  EXPECT_TRUE(props.get("Team").isNull());
}

TEST(Hashtable, ReadersNeverGuessATypeAndEqualityIgnoresOrder) {
  Hashtable props{{"Kills", 3}};
  EXPECT_EQ(props.get("Kills").valueOr<std::int32_t>(0), 3);
  // The stored int is not converted, so asking for a float gives a null pointer. For the same
  // reason 1 and 1.0f make two tables differ below.
  EXPECT_EQ(props.get("Kills").as<float>(), nullptr);
  EXPECT_EQ(props.get("Missing").valueOr<std::int32_t>(0), 0);
  EXPECT_EQ((Hashtable{{"a", 1}, {"b", 2}}), (Hashtable{{"b", 2}, {"a", 1}}));
  EXPECT_NE((Hashtable{{"a", 1}}), (Hashtable{{"a", 1.0f}}));
}

}  // namespace
}  // namespace zorn::net
