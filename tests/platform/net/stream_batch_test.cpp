// Stream updates leave the relay once a server tick, all of a client's in
// one datagram, and the relay's limits hold on that path; far readers get a
// third of them.

#include "platform/net/stream_batcher.h"

#include "tests/platform/net/net_harness.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

namespace zorn::net {
namespace {

using testing::Harness;
using testing::RawClient;
using testing::TestClient;

// Encodes a complete stream message with one string value, whose length lets a case choose how
// many updates fit into a batch.
std::vector<std::uint8_t> encodedUpdate(std::int32_t viewId, std::size_t valueBytes) {
  return encode(StreamData{viewId, 7, 0, 0, {Value(std::string(valueBytes, 'v'))}});
}

TEST(StreamBatcher, EachPeersUpdatesLeaveAsBatchesThatFitOneDatagram) {
  struct Case {
    const char* what;
    int updates;
    std::size_t valueBytes;
    std::size_t batches;  // for each of the two peers
  };
  // The first case carries 15 * 30 = 450 bytes of values and fits one batch. The second carries 40
  // * 60 = 2400 and needs three. In the last, each update is too large to share, so two updates
  // make two batches.
  for (const Case& c :
       {Case{"a tick of player poses", 15, 30, 1}, Case{"more than one datagram holds", 40, 60, 3},
        Case{"one update larger than a datagram", 2, 1500, 2}}) {
    SCOPED_TRACE(c.what);
    StreamBatcher batcher;
    std::map<PeerId, std::vector<StreamData>> got;
    std::map<PeerId, std::size_t> batches;
    const StreamBatcher::Sink sink = [&](PeerId peer, std::span<const std::uint8_t> bytes) {
      ++batches[peer];
      // An update above the limit still has to leave, in a batch that exceeds it, so the bound is
      // checked only where a single value is below the limit.
      if (c.valueBytes < StreamBatcher::maxBatchBytes) {
        EXPECT_LE(bytes.size(), StreamBatcher::maxBatchBytes);
      }
      // A failed ASSERT returns from this lambda only; the counts after the flush are still
      // compared.
      Decoded decoded = decode(bytes);
      ASSERT_TRUE(decoded.ok()) << decoded.error.field << ": " << decoded.error.problem;
      for (StreamData& update : std::get<StreamBatch>(*decoded.message).updates)
        got[peer].push_back(std::move(update));
    };
    for (int i = 0; i < c.updates; ++i) {
      // The peers take turns, and the id names both peer and position: the fourth update of peer 2
      // is 2003. An update given to the wrong peer or out of order therefore shows in the checks
      // below.
      for (PeerId peer : {PeerId{1}, PeerId{2}})
        batcher.add(peer, encodedUpdate(1000 * static_cast<std::int32_t>(peer) + i, c.valueBytes),
                    {}, sink);
    }
    batcher.flush(sink);
    batcher.flush(sink);  // nothing left: no empty batch
    for (PeerId peer : {PeerId{1}, PeerId{2}}) {
      EXPECT_EQ(batches[peer], c.batches) << peer;
      ASSERT_EQ(got[peer].size(), static_cast<std::size_t>(c.updates));
      for (int i = 0; i < c.updates; ++i)
        EXPECT_EQ(got[peer][static_cast<std::size_t>(i)].viewId,
                  1000 * static_cast<std::int32_t>(peer) + i);
    }
  }
}

// Four players stream at ten writes a second; a reader gets every update of
// the other three, in datagrams of at most one a server tick.
TEST(StreamBatching, AReaderGetsEveryUpdateInOneDatagramATick) {
  ServerSettings settings;
  settings.streamTick = 0.05;
  Harness h({}, 1, settings);
  std::vector<TestClient*> owners;
  for (const char* name : {"a", "b", "c"}) owners.push_back(&h.inRoom(name, "r"));
  RawClient& reader = h.addRaw();
  reader.send(Hello{protocolVersion, "1.0", "reader", ""});
  reader.send(JoinRoom{"r", ""});
  h.run(0.5);
  ASSERT_NE(reader.last<JoinedRoom>(), nullptr);
  for (TestClient* owner : owners) {
    const std::int32_t id = (*owner)->instantiate("Player", {0, 0, 0}, {1, 0, 0, 0});
    (*owner)->view(id)->setSerializer(
        [](NetworkStream& stream, const MessageInfo&) { stream.sendNext(Value(1)); });
  }
  h.run(0.5);
  // Drops what arrived while joining and settling, so that the counts cover exactly the two
  // seconds that follow.
  reader.received.clear();
  reader.batches = 0;
  h.run(2.0);
  std::size_t updates = 0;
  // Each update counts here as a message of its own, however many shared a datagram; the bool adds
  // 0 or 1.
  for (const Message& m : reader.received) updates += std::holds_alternative<StreamData>(m);
  // Three owners at ten writes a second for two seconds: 3 * 10 * 2 = 60.
  EXPECT_EQ(updates, 3u * 20u);
  EXPECT_LE(reader.batches, 41);  // 20 ticks a second, one more at the edge
  // Ten shared writes a second make 20 datagrams in two seconds, less one at the edge. Unshared
  // updates would break the upper bound above, with up to 60.
  EXPECT_GE(reader.batches, 19);  // the ten writes a second of each share ticks
  EXPECT_EQ(h.server.counters().streamsDropped, 0u);
}

// Accepts everything; one reader stands far from everyone.
struct OneFarReader : RoomRules {
  // Set by the test once the reader has joined and has an actor number. isFar ignores its first
  // argument, so this reader is far from everyone.
  std::int32_t farReader = 0;
  bool readsCall(std::string_view) const override { return false; }
  bool readsStreams() const override { return false; }
  RuleVerdict onCall(const RuledCall&) override { return RuleVerdict::accept(); }
  RuleVerdict onStream(const RuledStream&) override { return RuleVerdict::accept(); }
  RuleVerdict onProperties(const RuledProperties&) override { return RuleVerdict::accept(); }
  void onJoined(std::int32_t, const std::string&, bool) override {}
  void onLeft(std::int32_t) override {}
  bool isFar(std::int32_t, std::int32_t reader) const override { return reader == farReader; }
};

TEST(StreamRelevance, AFarReaderGetsEveryThirdUpdateAndANearOneEvery) {
  OneFarReader* rules = nullptr;
  ServerSettings settings;
  // Ownership goes to the caller with the returned pointer; the test keeps a plain pointer to
  // change the rules later, valid only as long as that object lives. It is set when the factory is
  // called, hence the null check before its use.
  settings.roomRules = [&rules](const std::string&, const Hashtable&) {
    auto made = std::make_unique<OneFarReader>();
    rules = made.get();
    return made;
  };
  Harness h({}, 1, settings);
  TestClient& owner = h.inRoom("owner", "r");
  TestClient& near = h.inRoom("near", "r");
  TestClient& far = h.inRoom("far", "r");
  ASSERT_NE(rules, nullptr);
  rules->farReader = far->localPlayer()->actorNumber;
  const std::int32_t id = owner->instantiate("Player", {0, 0, 0}, {1, 0, 0, 0});
  owner->view(id)->setSerializer(
      [](NetworkStream& stream, const MessageInfo&) { stream.sendNext(Value(1)); });
  h.run(0.5);
  std::map<std::string, int> reads;
  for (auto [client, name] : {std::pair{&near, "near"}, std::pair{&far, "far"}}) {
    // The owner's object must have reached the reader by now, or there would be no view to attach
    // a counter to.
    ASSERT_NE((*client)->view(id), nullptr);
    (*client)->view(id)->setSerializer(
        [&reads, who = std::string(name)](NetworkStream&, const MessageInfo&) { ++reads[who]; });
  }
  h.run(3.0);
  // Ten writes a second for three seconds give 30 reads, and every third of them 10; one either
  // way allows for the edges of the run.
  EXPECT_NEAR(reads["near"], 30, 1);
  EXPECT_NEAR(reads["far"], 10, 1);
}

}  // namespace
}  // namespace zorn::net
