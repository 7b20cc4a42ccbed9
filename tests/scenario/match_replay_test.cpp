// A recorded match plays again frame for frame from its options and seed:
// the replay check finds no divergence in any mode, over a lossy link too;
// an altered input or state in the record is reported at its frame, with the
// client and the value; a record of another version is refused.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/headless_tape.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/net/protocol.h"
#include "tests/scenario/bot_scenario.h"

namespace zorn::app::bots {
namespace {

// Recording and replay both run for this long in match time. It is half of the 120 seconds set for
// a round, so the round's clock does not run out within it.
constexpr double kSeconds = 60.0;

// All that sets one match apart from another here. Record and Replay each build their options from
// it, so both runs start from the same settings.
struct Played {
  const char* mode;
  double loss;
  int players;
};

HeadlessMatchOptions OptionsOf(const Played& played) {
  HeadlessMatchOptions options = BotOptions(8, 1, played.mode);
  options.roundSeconds = 120;
  options.waitForPlayers = played.players;
  options.link.loss = played.loss;
  return options;
}

// The recorder is attached before any client is added, so the joins fall inside the recording, and
// it is finished before the record is read.
MatchRecord Record(const Played& played) {
  HeadlessMatchOptions options = OptionsOf(played);
  MatchRecorder recorder(options);
  std::unique_ptr<HeadlessMatch> match = MakeMatch(options);
  recorder.attach(*match);
  for (int i = 0; i < played.players; ++i) match->addClient();
  match->run(kSeconds);
  recorder.finish();
  return recorder.record();
}

// No divergence means the replay agreed all the way. The count covers the checkpoints matched up
// to where the replay stopped.
struct Replayed {
  std::optional<std::string> divergence;
  std::size_t checkpoints = 0;
};

// Stops at the first divergence, as `zorn replay` does.
Replayed Replay(const Played& played, MatchRecord record) {
  HeadlessMatchOptions options = OptionsOf(played);
  MatchReplayCheck check(options, std::move(record));
  std::unique_ptr<HeadlessMatch> match = MakeMatch(options);
  check.attach(*match);
  // Clients are added after attaching, in the same order as in Record, or the frames would not
  // line up. The loop then runs one frame at a time so that it can stop at the frame that
  // diverged. The 1e-6 keeps a sum of frame times that lands just short of 60 from costing one
  // frame more than was recorded.
  for (int i = 0; i < played.players; ++i) match->addClient();
  while (match->time() < kSeconds - 1e-6 && !check.divergence()) match->run(HeadlessMatch::kFrame);
  check.finish();
  return Replayed{check.divergence(), check.checkpointsMatched()};
}

// Through the file's bytes, so what is checked is what a file holds.
MatchRecord ThroughBytes(const MatchRecord& record) {
  // The record's own content hash is passed back in, so the content check cannot be what refuses
  // it here. If decoding fails, an empty record is returned and the test goes on with the failure
  // noted.
  const DecodedRecord decoded = DecodeRecord(EncodeRecord(record), record.contentHash);
  EXPECT_TRUE(decoded.record) << decoded.error;
  return decoded.record.value_or(MatchRecord{});
}

TEST(MatchReplay, ARecordedMatchWithBotsReplaysWithoutADivergenceInEveryMode) {
  // The modes are split between a perfect link and one with loss, and DM runs with a single player
  // besides the bots.
  for (const Played& played : {Played{"TDM", 0.0, 2}, Played{"FFA", 0.05, 2}, Played{"DM", 0.05, 1},
                               Played{"CTF", 0.0, 2}}) {
    SCOPED_TRACE(testing::Message() << played.mode << " loss " << played.loss);
    engine::LogCapture log;
    const MatchRecord record = ThroughBytes(Record(played));
    // One checkpoint would be the end alone; a second proves that a kill line was recorded and
    // gets compared in mid-match.
    ASSERT_GT(record.checkpoints.size(), 1u) << "kill lines and the end are checkpoints";
    EXPECT_FALSE(record.inputs.empty());

    const Replayed replayed = Replay(played, record);

    EXPECT_EQ(replayed.divergence, std::nullopt);
    // The absence of a divergence would also hold if nothing had been compared, so the number
    // matched must equal the number recorded.
    EXPECT_EQ(replayed.checkpoints, record.checkpoints.size());
  }
}

TEST(MatchReplay, AnAlteredRecordDivergesAtThatFrameNamingTheClientAndTheValue) {
  engine::LogCapture log;
  const Played played{"TDM", 0.0, 2};
  const MatchRecord original = Record(played);
  ASSERT_GT(original.checkpoints.size(), 1u);

  // An input frame with a touch, half-way through.
  MatchRecord input = original;
  // The search starts in the middle and moves forward to the first frame that has a touch; the
  // assert after it stops the test if there is none.
  std::size_t altered = input.inputs.size() / 2;
  while (altered < input.inputs.size() && input.inputs[altered].input.touches.empty()) ++altered;
  ASSERT_LT(altered, input.inputs.size());
  // A reference into the altered record, so the shift below changes what is replayed, and the
  // frame and client in the expected message come from the same entry.
  InputFrame& frame = input.inputs[altered];
  frame.input.touches.front().position.x += 5.0f;
  const Replayed inputReplay = Replay(played, ThroughBytes(input));
  ASSERT_TRUE(inputReplay.divergence);
  // The message counts from one where the record counts from zero: client 0 appears as "client 1
  // (Player 1)", and the front touch as touch 1.
  EXPECT_TRUE(inputReplay.divergence->starts_with(
      fmt::format("frame {}, client {} (Player {}): touch 1 recorded", frame.frame,
                  frame.client + 1, frame.client + 1)))
      << *inputReplay.divergence;

  // The first kill line's state: a player's health.
  MatchRecord state = original;
  MatchCheckpoint& checkpoint = state.checkpoints.front();
  ASSERT_FALSE(checkpoint.actors.empty());
  // Only the record is changed, while the replayed match still arrives at the original health, so
  // the two differ by 10 at this checkpoint.
  checkpoint.actors.front().health += 10.0f;
  const Replayed stateReplay = Replay(played, ThroughBytes(state));
  ASSERT_TRUE(stateReplay.divergence);
  EXPECT_TRUE(stateReplay.divergence->starts_with(
      fmt::format("frame {}: at a kill line, {}: health recorded", checkpoint.frame,
                  checkpoint.actors.front().name)))
      << *stateReplay.divergence;
  // The altered checkpoint is the first one, so the replay stops before any has matched.
  EXPECT_EQ(stateReplay.checkpoints, 0u);
}

TEST(MatchReplay, ARecordOfAnotherVersionOrContentIsRefused) {
  // A small record built by hand is enough, since only decoding is tested and no match is played
  // from it.
  MatchRecord record;
  record.protocolVersion = net::protocolVersion;
  record.contentHash = 42;
  record.options = "{}";
  RecordedInput input;
  input.touches.push_back(RecordedTouch{20, 0, {1.0f, 2.0f}, {0.0f, 0.0f}});
  record.inputs.push_back(InputFrame{3, 0, input});
  const std::vector<std::uint8_t> good = EncodeRecord(record);
  // The untouched bytes must decode first; otherwise the refusals below could have a cause other
  // than the one change each case makes.
  ASSERT_TRUE(DecodeRecord(good, 42).record);

  struct Case {
    const char* name;
    std::size_t at;  // the byte changed; past the end: the last byte cut off
    std::uint8_t value;
    std::uint64_t contentHash;
    const char* error;
  };
  // The content case is meant to fail on its hash of 43 alone: its 'Z' leaves the start of the
  // record acceptable, as the expected error shows. The cut case gives good.size() as its offset,
  // one past the last byte, which selects the branch that drops a byte.
  for (const Case& c : {
           Case{"magic", 0, 'X', 42, "not a zorn match record"},
           Case{"format version", 8, 9, 42, "a record of format version 9; this zorn reads"},
           Case{"protocol version", 10, 9, 42,
                "recorded with protocol version 9; this zorn speaks"},
           Case{"content", 0, 'Z', 43, "recorded with other content"},
           Case{"an older format", 8, 1, 42,
                "a record of format version 1; this zorn reads format version 2"},
           Case{"cut short", good.size(), 0, 42, "the record is cut short or damaged"},
           // A byte of the deflated body: its check sum no longer holds.
           Case{"damaged", good.size() - 3, 0x5a, 42, "the record is cut short or damaged"},
           Case{"a body too big to unpack", 23, 0x7f, 42,
                "the record's header is cut short or "
                "names an impossible size"},
       }) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy, so changes do not add up.
    std::vector<std::uint8_t> bytes = good;
    if (c.at < bytes.size())
      bytes[c.at] = c.value;
    else
      bytes.pop_back();
    const DecodedRecord decoded = DecodeRecord(bytes, c.contentHash);
    EXPECT_FALSE(decoded.record);
    EXPECT_TRUE(decoded.error.starts_with(c.error)) << decoded.error;
  }
}

TEST(MatchReplay, TheContentHashFollowsEveryFileOfTheContent) {
  const std::filesystem::path root = engine::Resources::defaultRoot();
  // Hashing the same folder twice must agree, or a record would be refused on the very content it
  // was made with. The maps folder alone holds a different set of files and must give another
  // value.
  EXPECT_EQ(ContentHash(root), ContentHash(root));
  EXPECT_NE(ContentHash(root), ContentHash(root / "maps"));
}

}  // namespace
}  // namespace zorn::app::bots
