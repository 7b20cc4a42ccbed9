// The server relays calls, streams and events from their own bytes. The scan
// that vouches for those bytes must never pass what the decoder refuses, and
// what the server writes from it must be what decoding and encoding would give.

#include "platform/net/relay_scan.h"
#include "platform/net/method_ids.h"
#include "tests/platform/net/net_harness.h"
#include "tests/platform/net/protocol_samples.h"

#include <gtest/gtest.h>

#include <random>

namespace zorn::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One of every value type, nested.
Value everyType() {
  // The outer array stands for the array type itself, so the list holds only the other types. The
  // table inside a table makes the scan go down more than one level.
  return Value(std::vector<Value>{Value(),
                                  Value(true),
                                  Value(std::uint8_t{7}),
                                  Value(-5),
                                  Value(std::int64_t{1} << 40),
                                  Value(2.5f),
                                  Value(-0.25),
                                  Value("text"),
                                  Value(Vector2{1, 2}),
                                  Value(Vector3{1, 2, 3}),
                                  Value(Quaternion{1, 0, 0, 0}),
                                  Value(PlayerRef{3}),
                                  Value(Hashtable{{"a", 1}, {"inner", Value(Hashtable{{"a", 2}})}}),
                                  Value(std::vector<bool>{true, false}),
                                  Value(std::vector<std::uint8_t>{1, 2}),
                                  Value(std::vector<std::int32_t>{1, -1}),
                                  Value(std::vector<std::int64_t>{9}),
                                  Value(std::vector<float>{0.5f}),
                                  Value(std::vector<double>{0.5}),
                                  Value(std::vector<std::string>{"x", ""}),
                                  Value(std::vector<Vector2>{{1, 2}}),
                                  Value(std::vector<Vector3>{{1, 2, 3}}),
                                  Value(std::vector<Quaternion>{{1, 0, 0, 0}})});
}

// Keeps to messages the scan must pass, several of them at a limit: the highest view id, the
// longest name, a full argument list, and event code 199 just below the 200 refused further down.
// The 300-letter string needs a two-byte length, and one target list has a negative and a repeated
// actor.
std::vector<Message> relayedSamples() {
  return {
      CallMethod{2001, "SyncDamage", RpcTarget::AllBuffered, 0, {Value(25.5f), Value("Kay")}},
      CallMethod{5, "RPCMatchState", RpcTarget::Player, 1'000'000, {everyType()}},
      CallMethod{
          maxViewId, std::string(maxNameLength, 'm'), RpcTarget::AllBufferedViaServer, 0, {}},
      StreamUpdate{3001, {Value(Vector3{4, 5, 6}), Value(Quaternion{1, 0, 0, 0}), Value(true)}},
      StreamUpdate{1, std::vector<Value>(maxArguments, Value(1))},
      RaiseEvent{101, EventReceivers::MasterClient, {}, Value()},
      RaiseEvent{199, EventReceivers::All, {3, -2, 3, 1}, everyType()},
      RaiseEvent{
          0, EventReceivers::Others, {}, Value(Hashtable{{"k", Value(std::string(300, 'v'))}})},
  };
}

// What the server would send for a decoded message, written the slow way.
Bytes expectedRelay(const Message& message, std::int32_t sender, std::int32_t time) {
  // The relayed form drops the target and adds sender and time, so two calls that differ only in
  // target give the same bytes here.
  if (auto* call = std::get_if<CallMethod>(&message))
    return encode(MethodCalled{sender, time, call->viewId, call->method, call->args});
  // A stream carries no sender, and its time is cut to the low bits. Serial and delta base are 0
  // to match what writeStreamData() gives for a scanned update.
  if (auto* stream = std::get_if<StreamUpdate>(&message))
    return encode(StreamData{stream->viewId, streamTimeBits(time), 0, 0, stream->values});
  const auto& event = std::get<RaiseEvent>(message);
  return encode(EventRaised{sender, event.code, event.content});
}

// The other half of the comparison: writes from the scan result alone, without the decoded
// message. Kind None leaves the result empty, which no encoded message can equal.
Bytes written(const Scanned& scanned, std::int32_t sender, std::int32_t time) {
  Bytes out;
  switch (scanned.kind) {
    case Scanned::Kind::Call:
      writeMethodCalled(out, sender, time, scanned.call, 0, scanned.call.method);
      break;
    case Scanned::Kind::Stream:
      writeStreamData(out, time, scanned.stream);
      break;
    case Scanned::Kind::Event:
      writeEventRaised(out, sender, scanned.event);
      break;
    case Scanned::Kind::None:
      break;
  }
  return out;
}

TEST(RelayScan, WritesWhatDecodingAndEncodingWouldWrite) {
  RelayScanner scanner;
  // Reused for all the messages, so a scan must replace whatever the one before left behind.
  Scanned scanned;
  for (const Message& message : relayedSamples()) {
    SCOPED_TRACE(messageName(message));
    const Bytes bytes = encode(message);
    ASSERT_TRUE(scanner.scan(bytes, scanned));
    EXPECT_EQ(written(scanned, 7, -99), expectedRelay(message, 7, -99));
  }
  const RaiseEvent targeted{5, EventReceivers::Others, {3, -2, 3}, Value()};
  const Bytes targetedBytes = encode(targeted);  // the scan points into it
  ASSERT_TRUE(scanner.scan(targetedBytes, scanned));
  // The relayed event has no target list, so the comparison above cannot check it. The targets are
  // raw four-byte numbers that may lie at any address, so memcpy fetches the second one from
  // offset 4.
  ASSERT_EQ(scanned.event.targetCount, 3u);
  std::int32_t second = 0;
  std::memcpy(&second, scanned.event.targetActors.data() + 4, 4);
  EXPECT_EQ(second, -2);
}

TEST(RelayScan, PassesNoOtherMessageKind) {
  RelayScanner scanner;
  Scanned scanned;
  for (const Message& message : testing::samples()) {
    const bool relayed = std::holds_alternative<CallMethod>(message) ||
                         std::holds_alternative<StreamUpdate>(message) ||
                         std::holds_alternative<RaiseEvent>(message);
    // The check works both ways: samples of the three relayed kinds must pass and the others must
    // be refused. The encoded bytes die at the end of this statement, so scanned must not be read
    // after it.
    EXPECT_EQ(scanner.scan(encode(message), scanned), relayed) << messageName(message);
  }
  EXPECT_FALSE(scanner.scan({}, scanned));
}

// Bytes the scan refuses: the server decodes them instead, which accepts the
// first and names the fault of the others.
TEST(RelayScan, RefusesWhatItCannotVouchFor) {
  const Bytes call = encode(CallMethod{5, "Go", RpcTarget::All, 0, {}});
  Bytes longLength = call;  // "Go" with its length in two bytes (after the method id)
  // Byte 6 comes after one kind byte, four for the view id and one for the method id. 0x82 is
  // length 2 with the continuation bit set, and the inserted 0x00 ends the number, so the value is
  // still 2 but not in its shortest form.
  longLength[6] = 0x82;
  longLength.insert(longLength.begin() + 7, 0x00);

  Value deep = Value(1);
  for (int i = 0; i < 10; ++i) deep = Value(std::vector<Value>{deep});
  Bytes duplicate =
      encode(RaiseEvent{1, EventReceivers::All, {}, Value(Hashtable{{"k", 1}, {"j", 2}})});
  duplicate[duplicate.size() - 6] = 'k';  // key "j" becomes a second "k"
  Bytes trailing = call;
  trailing.push_back(0);
  Bytes badBool = encode(StreamUpdate{5, {Value(true)}});
  badBool.back() = 2;

  struct Case {
    const char* name;
    Bytes bytes;
    // What decode() says of the same bytes. It is true just for the long length, which is valid
    // but not in the form encode() writes.
    bool decodes;
  };
  const Case cases[] = {
      {"length in long form", longLength, true},
      {"nested too deep", encode(RaiseEvent{1, EventReceivers::All, {}, deep}), false},
      {"duplicate key", duplicate, false},
      {"trailing byte", trailing, false},
      {"boolean 2", badBool, false},
      {"method id past the table",
       encode(CallMethod{5, "Go", RpcTarget::All, 0, {}, maxMethodIds + 1}), false},
      {"view 0", encode(StreamUpdate{0, {}}), false},
      {"event code 200", encode(RaiseEvent{200, EventReceivers::All, {}, Value()}), false},
      {"too many arguments", encode(StreamUpdate{5, std::vector<Value>(maxArguments + 1)}), false},
  };
  RelayScanner scanner;
  Scanned scanned;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(scanner.scan(c.bytes, scanned));
    EXPECT_EQ(scanned.kind, Scanned::Kind::None);
    EXPECT_EQ(decode(c.bytes).ok(), c.decodes) << decode(c.bytes).error.problem;
  }
}

Bytes mutateScanned(Bytes bytes, std::mt19937_64& random) {
  // Gives 0 to n - 1 and needs n to be at least 1, since n - 1 would wrap for zero. The loop below
  // stops on empty bytes for that reason, as the cut may leave none.
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  // Makes one to three edits: flip a bit, cut the tail, insert a byte, or overwrite one with 0xff
  // or a small number. So few changes keep many inputs close to valid, where scan and decoder are
  // most likely to disagree.
  for (int e = 1 + static_cast<int>(pick(3)); e > 0 && !bytes.empty(); --e) {
    switch (pick(4)) {
      case 0:
        bytes[pick(bytes.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
        break;
      case 1:
        bytes.resize(pick(bytes.size()));
        break;
      case 2:
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(pick(bytes.size() + 1)),
                     static_cast<std::uint8_t>(pick(256)));
        break;
      default:
        bytes[pick(bytes.size())] = static_cast<std::uint8_t>(pick(2) ? 0xff : pick(24));
        break;
    }
  }
  return bytes;
}

// Whatever the scan passes, the decoder passes too, and the bytes are exactly
// what encoding the decoded message writes: a relayed copy says nothing the
// sender could not have said through the decoder.
TEST(RelayScan, NeverPassesWhatTheDecoderRefuses) {
  std::mt19937_64 random(2024);
  const auto samples = relayedSamples();
  RelayScanner scanner;
  Scanned scanned;
  int passed = 0;
  for (int i = 0; i < 20000; ++i) {
    const Bytes input = mutateScanned(encode(samples[random() % samples.size()]), random);
    // A refusal is no failure, as the server then decodes the bytes itself; only what passes is
    // compared.
    if (!scanner.scan(input, scanned)) continue;
    ++passed;
    Decoded decoded = decode(input);
    ASSERT_TRUE(decoded.ok()) << "scan passed what decode refuses: " << decoded.error.field << " "
                              << decoded.error.problem;
    // Rules out a second spelling of the same message, such as the long length above.
    ASSERT_EQ(encode(*decoded.message), input);
    ASSERT_EQ(written(scanned, 4, 8), expectedRelay(*decoded.message, 4, 8));
  }
  EXPECT_GT(passed, 1000);  // the mutations reach the interesting cases
}

TEST(RelayScan, ServerStampsSenderOnBothPathsAndDropsWhatTheScanRefuses) {
  testing::Harness h;
  testing::TestClient& a = h.inRoom("a", "r");
  std::vector<std::int32_t> senders;
  a->addSceneView(1)->addMethod("Go", [&](std::span<const Value>, const MessageInfo& info) {
    senders.push_back(info.senderActor);
  });
  testing::RawClient& raw = h.addRaw();
  // The raw client has to greet and join by hand; after that it can send bytes that encode() would
  // not write.
  raw.send(Hello{protocolVersion, "1.0", "raw", ""});
  raw.send(JoinRoom{"r", ""});
  h.run(0.2);
  ASSERT_NE(raw.last<JoinedRoom>(), nullptr);
  const std::int32_t rawActor = raw.last<JoinedRoom>()->localActor;

  Bytes call = encode(CallMethod{1, "Go", RpcTarget::Others, 0, {Value(1)}});
  raw.sendBytes(call);      // relayed from its bytes
  Bytes longLength = call;  // the name's length in two bytes, after the method id
  longLength[6] = 0x82;
  longLength.insert(longLength.begin() + 7, 0x00);
  raw.sendBytes(longLength);  // decoded, then relayed
  h.run(0.2);
  // Both calls arrive with the actor number the server gave, whichever path they took; a
  // CallMethod has no field for its sender.
  EXPECT_EQ(senders, (std::vector<std::int32_t>{rawActor, rawActor}));
  EXPECT_FALSE(raw.closed);

  // Cut short, the call is refused by the scan and by decode(), so the sender's connection is
  // closed with the fault as the reason. The other player stays in the room and gets no third
  // call.
  Bytes truncated = call;
  truncated.pop_back();
  raw.sendBytes(truncated);
  h.run(0.2);
  EXPECT_TRUE(raw.closed);
  EXPECT_NE(raw.closedReason.find("malformed message: CallMethod"), std::string::npos)
      << raw.closedReason;
  EXPECT_TRUE(a->inRoom());
  EXPECT_EQ(senders.size(), 2u);
}

}  // namespace
}  // namespace zorn::net
