// A reader that acknowledged a recent update of a view gets the next one as
// the bytes that changed; it reads exactly what the owner wrote, loss or not.

#include "platform/net/stream_delta.h"
#include "platform/net/stream_acks.h"
#include "platform/net/stream_baselines.h"
#include "platform/net/stream_history.h"
#include "platform/net/stream_layout.h"
#include "platform/net/wire.h"

#include "tests/platform/net/net_harness.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace zorn::net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::Harness;
using testing::TestClient;

TEST(StreamDelta, ComesBackExactlyAndOnlyWhenSmaller) {
  struct Case {
    const char* what;
    Bytes base;
    Bytes next;
    std::optional<std::size_t> deltaBytes;  // none: sent whole
  };
  // Seventeen bytes need a mask of three bytes, one bit for each byte. An unchanged pose thus
  // costs 3, two changed bytes cost 3 + 2 = 5, and a full change would cost 3 + 17 = 20, more than
  // the 17 sent whole.
  const Bytes pose{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  Bytes moved = pose;
  moved[0] = 99;
  moved[16] = 98;
  const Bytes turned{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  for (const Case& c : {
           Case{"unchanged", pose, pose, 3},
           Case{"two bytes moved, one in the last mask byte", pose, moved, 5},
           Case{"every byte changed", pose, turned, std::nullopt},
           Case{"another length", pose, Bytes(pose.begin(), pose.end() - 1), std::nullopt},
           Case{"nothing to send", {}, {}, std::nullopt},
       }) {
    SCOPED_TRACE(c.what);
    // The marker byte shows that a delta is appended and that a refusal leaves the buffer as it
    // was, at size 1.
    Bytes delta{0xEE};  // appended after what is there
    ASSERT_EQ(writeStreamDelta(c.base, c.next, delta), c.deltaBytes.has_value());
    if (!c.deltaBytes) {
      EXPECT_EQ(delta.size(), 1u);
      continue;
    }
    EXPECT_EQ(delta.size(), 1 + *c.deltaBytes);
    // Skips the marker, because the delta must start at its mask.
    const std::optional<Bytes> back = applyStreamDelta(c.base, std::span(delta).subspan(1));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.next);
  }
}

TEST(StreamDelta, ADeltaThatIsNotOfItsBaseIsRefused) {
  const Bytes base{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // two mask bytes, six bits spare
  struct Case {
    const char* what;
    Bytes delta;
  };
  // The number of bytes after the mask must equal the number of bits set in it. 0x03 sets two bits
  // but one byte follows; 0x01 sets one bit but two follow. The last case sets one of the six
  // spare bits, which stands for no byte of the base.
  for (const Case& c : {
           Case{"mask cut short", {0x01}},
           Case{"a changed byte missing", {0x03, 0x00, 42}},
           Case{"a byte left over", {0x01, 0x00, 42, 43}},
           Case{"a bit past the update's end", {0x00, 0x04}},
       }) {
    EXPECT_FALSE(applyStreamDelta(base, c.delta).has_value()) << c.what;
  }
}

TEST(StreamDelta, TheRelayReadsPackedBytesOfOneByteArrayOnly) {
  Bytes encoded;
  writePackedStreamValues(Bytes{7, 8, 9}, encoded);
  const std::span<const std::uint8_t> packed = packedStreamBytes(encoded);
  EXPECT_EQ(Bytes(packed.begin(), packed.end()), (Bytes{7, 8, 9}));
  encoded.clear();
  ByteWriter w(encoded);
  // The count comes first, then the values. Two arrays are refused even though each is a byte
  // array, since packed bytes are exactly one value.
  w.varuint(2);
  w.value(Value(Bytes{1}));
  w.value(Value(Bytes{2}));
  EXPECT_TRUE(packedStreamBytes(encoded).empty()) << "two values";
  encoded.clear();
  w.varuint(1);
  w.value(Value(std::int32_t{5}));
  EXPECT_TRUE(packedStreamBytes(encoded).empty()) << "a boxed value";
}

// The acknowledgement names the newest batch and which of the 32 before it came.
TEST(StreamBaselines, AcknowledgesTheBatchesThatArrivedInAnyOrder) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> arrived;
    std::uint16_t seq;
    std::uint32_t earlier;
  };
  // Bit 0 stands for the batch just before seq and bit 1 for the one before that. With 5 and 7
  // arrived, 6 is missing and 5 sets bit 1, giving 0b10. Across the wrap, 0 and 65535 are the two
  // before 1. Batch 7 lies 33 before 40, one more than the mask reaches, and does not replace 40
  // as the newest.
  for (const Case& c : {
           Case{"in order", {5, 6, 7}, 7, 0b11},
           Case{"one lost", {5, 7}, 7, 0b10},
           Case{"late one filled in", {5, 7, 6}, 7, 0b11},
           Case{"over the wrap", {65535, 0, 1}, 1, 0b11},
           Case{"a gap longer than the mask", {5, 60}, 60, 0},
           Case{"one older than the mask", {40, 7}, 40, 0},
       }) {
    SCOPED_TRACE(c.what);
    StreamBaselines baselines;
    for (std::uint16_t seq : c.arrived) {
      // Even a batch without updates is acknowledged, because the acknowledgement is about batches
      // and not about views.
      StreamBatch batch{seq, {}};
      baselines.accept(batch);
    }
    const std::optional<StreamAck> ack = baselines.takeAck();
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ(ack->seq, c.seq);
    EXPECT_EQ(static_cast<std::uint32_t>(ack->earlier), c.earlier);
    EXPECT_FALSE(baselines.takeAck().has_value()) << "nothing new since";
  }
}

TEST(StreamBaselines, ADeltaWithoutItsBaselineIsDroppedAndTheRestRead) {
  engine::LogCapture log;
  StreamBaselines baselines;
  const Bytes pose{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  Bytes moved = pose;
  moved[3] = 40;
  Bytes delta;
  ASSERT_TRUE(writeStreamDelta(pose, moved, delta));
  // The third number is the update's serial and the fourth how far back its base lies, 0 meaning a
  // whole update. Serial 6 with 2 builds on serial 4, which comes earlier in this same batch;
  // serial 9 with 1 asks for 8.
  StreamBatch batch{
      1,
      {StreamData{2001, 0, 4, 0, {Value(pose)}}, StreamData{2001, 0, 6, 2, {Value(delta)}},
       StreamData{3001, 0, 6, 2, {Value(delta)}},    // no update of this view kept
       StreamData{2001, 0, 9, 1, {Value(delta)}}}};  // serial 8 never came
  baselines.accept(batch);
  // accept edits the batch in place: updates it cannot resolve are removed, and a resolved delta
  // becomes a whole update with base 0 and the full packed bytes.
  ASSERT_EQ(batch.updates.size(), 2u);
  EXPECT_EQ(batch.updates[1].base, 0);
  EXPECT_EQ(*packedStream(batch.updates[1].values), moved);
  EXPECT_EQ(baselines.unresolved(), 2u);
  EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u) << "one line, not one per update";
}

// A view destroyed and made again under its id counts on: an acknowledgement
// of the former object names a serial the new one never had.
TEST(StreamHistory, AViewMadeAgainNeverOffersAFormerUpdateAsBase) {
  StreamHistory history;
  const Bytes former{1, 2, 3};
  const Bytes again{4, 5, 6};
  const std::uint32_t old = history.record(2001, former);
  // Forgetting drops the kept bytes but not the numbering, so the next serial is still higher than
  // the old one.
  history.forget(2001);
  EXPECT_TRUE(history.find(2001, old).empty());
  const std::uint32_t next = history.record(2001, again);
  EXPECT_GT(next, old);
  EXPECT_EQ(Bytes(history.find(2001, next).begin(), history.find(2001, next).end()), again);
  // The window holds the last depth updates of a view, so this many newer ones push out the one
  // recorded before them.
  for (std::uint32_t i = 0; i < StreamHistory::depth; ++i) history.record(2001, again);
  EXPECT_TRUE(history.find(2001, next).empty()) << "pushed out of the window";
  EXPECT_TRUE(history.find(2001, history.record(2001, {})).empty()) << "a boxed update is no base";
}

TEST(StreamAcks, AReaderHoldsTheNewestUpdateOfEachViewItAcknowledged) {
  StreamAcks acks;
  const PeerId reader = 4;
  // Each pair is a view and the serial of its update in that batch. View 3001 is absent from the
  // second batch, so its serials advance more slowly.
  std::vector<StreamAcks::Sent> first{{2001, 7}, {3001, 2}};
  std::vector<StreamAcks::Sent> second{{2001, 8}};
  std::vector<StreamAcks::Sent> third{{2001, 9}, {3001, 3}};
  acks.sent(reader, 10, first);
  acks.sent(reader, 11, second);
  acks.sent(reader, 12, third);
  EXPECT_FALSE(acks.acked(reader, 2001).has_value()) << "nothing acknowledged yet";
  // Batch 11 brings view 2001 to 8, and batch 10 brings 3001 to 2. Serial 3 of 3001 went only in
  // batch 12 and must not count as held.
  acks.acknowledge(reader, 11, 0b1);  // 11 and 10; 12 lost
  EXPECT_EQ(acks.acked(reader, 2001), 8u);
  EXPECT_EQ(acks.acked(reader, 3001), 2u);
  acks.acknowledge(reader, 10, 0);  // late repeat: no step back
  EXPECT_EQ(acks.acked(reader, 2001), 8u);
  // A table indexed by seq modulo depth would land on batch 12 here, so the full seq has to match
  // before its serials count.
  acks.acknowledge(reader, 12 + StreamAcks::depth, 0);  // a batch never sent
  EXPECT_EQ(acks.acked(reader, 2001), 8u);
  // Restarting clears both what the reader acknowledged and what was sent but still open;
  // otherwise the late acknowledgement of batch 12 would bring back serial 9.
  acks.restart(reader);
  acks.acknowledge(reader, 12, 0);  // sent before the reader left its room
  EXPECT_FALSE(acks.acked(reader, 2001).has_value());
  EXPECT_FALSE(acks.acked(reader, 3001).has_value());
}

// A player's pose with a flag that flips now and then and the send time.
std::shared_ptr<const StreamLayout> walkerLayout() {
  auto layout = std::make_shared<StreamLayout>();
  // The order of the fields must be the order in which the serializer below sends its values:
  // vector, quaternion, bool, integer.
  layout->position().rotation().flag().time();
  return layout;
}

struct StreamRun {
  std::size_t reads = 0;
  std::size_t mismatches = 0;
  std::uint64_t bytesToClients = 0;
  bool warned = false;
};

// An owner streams for 6 s to a reader; every read is checked against the
// packed form of what the owner wrote at that send time.
StreamRun streamPoses(LinkConditions link, double streamTick) {
  ServerSettings settings;
  settings.streamTick = streamTick;
  Harness h({}, 7, settings);
  TestClient& owner = h.inRoom("owner", "r");
  TestClient& reader = h.inRoom("reader", "r");
  const auto layout = walkerLayout();
  const std::int32_t id = owner->instantiate("Player", {0, 0, 0}, {1, 0, 0, 0});
  owner->view(id)->setStreamLayout(layout);
  // Keyed by the send time carried in the update itself, so a read finds its original whatever was
  // lost or delayed before it.
  std::map<std::int32_t, std::vector<Value>> written;
  std::int32_t writes = 0;
  owner->view(id)->setSerializer([&](NetworkStream& stream, const MessageInfo&) {
    ++writes;
    // Stands still for a second, then walks; the flag flips every 7th write.
    const float x = writes < 10 ? 3.0f : 3.0f + 0.4f * static_cast<float>(writes - 10);
    std::vector<Value> values{Value(Vector3{x, 1.0f, -2.0f}),
                              Value(Quaternion{0.92f, 0.0f, 0.38f, 0.0f}),
                              Value(writes / 7 % 2 == 1), Value(std::int32_t{100 * writes})};
    // Packing rounds positions and rotations, so the expected values go through the same pack and
    // unpack. Comparing with the raw values would report rounding as a mismatch.
    written[100 * writes] = *layout->unpack(*layout->pack(values));
    for (Value& v : values) stream.sendNext(std::move(v));
  });
  h.run(0.5);
  // The link gets worse only after both players are in the room and the object exists, so that
  // loss cannot disturb the setup.
  h.network.setConditions(link);
  h.run(1.0);
  StreamRun run;
  NetworkView* copy = reader->view(id);
  // Returns a run with zero reads, which fails the callers' minimum instead of crashing here.
  if (copy == nullptr) return run;
  // The reader needs the same layout as the owner to turn the packed bytes back into four values.
  copy->setStreamLayout(layout);
  copy->setSerializer([&](NetworkStream& stream, const MessageInfo&) {
    std::vector<Value> values;
    for (std::size_t i = 0; i < 4; ++i) values.push_back(stream.receiveNext());
    const std::int32_t* time = values[3].as<std::int32_t>();
    auto it = time ? written.find(*time) : written.end();
    ++run.reads;
    // A send time the owner never wrote counts as a mismatch too, as does a last value that is not
    // an integer.
    if (it == written.end() || it->second != values) ++run.mismatches;
  });
  // The counter also holds the traffic of joining and settling; the difference covers only the six
  // measured seconds.
  const std::uint64_t before = h.network.stats().bytesToClients;
  h.run(6.0);
  run.bytesToClients = h.network.stats().bytesToClients - before;
  run.warned = h.log.contains("has no baseline");
  return run;
}

TEST(StreamDeltas, AReaderReadsExactlyWhatTheOwnerWroteOverAnyLink) {
  struct Case {
    const char* what;
    LinkConditions link;
    std::size_t minReads;  // of 60 written
  };
  // Ten writes a second for six seconds make 60. A clean link may miss one at the edge; with 20 %
  // loss about 48 should arrive, so 36 leaves room for chance.
  for (const Case& c : {Case{"clean", {}, 59}, Case{"100 ms, 20 % loss", {0.1, 0.02, 0.2}, 36},
                        Case{"40 ms, jitter 30 ms", {0.04, 0.03, 0.0}, 45}}) {
    SCOPED_TRACE(c.what);
    const StreamRun run = streamPoses(c.link, 0.02);
    EXPECT_GE(run.reads, c.minReads);
    EXPECT_EQ(run.mismatches, 0u);
    // A lost batch must not leave a delta without its base, since only acknowledged updates serve
    // as one.
    EXPECT_FALSE(run.warned);
  }
}

// Without batches there is nothing to acknowledge, so every update goes whole.
TEST(StreamDeltas, BatchedUpdatesCostAFractionOfWholeOnes) {
  const StreamRun deltas = streamPoses({}, 0.02);
  const StreamRun whole = streamPoses({}, 0.0);
  // Makes sure the whole updates really arrived; a run that delivered little would make the byte
  // comparison meaningless.
  ASSERT_GE(whole.reads, 59u);
  EXPECT_EQ(whole.mismatches, 0u);
  // Asks for less than 80 % of the bytes, multiplied out to stay in integers: against 1000 whole
  // bytes, 799 pass and 800 fail.
  EXPECT_LT(deltas.bytesToClients * 10, whole.bytesToClients * 8)
      << deltas.bytesToClients << " against " << whole.bytesToClients;
}

}  // namespace
}  // namespace zorn::net
