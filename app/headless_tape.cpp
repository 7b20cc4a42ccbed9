/*
 * Turns a match's input and frame hooks into a record, or into a check against one. Both hooks do
 * nothing until a match is attached. At each frame's end the new kills are handed on first, then
 * onFrameEnd runs, and only then does the frame number advance, so everything in one frame carries
 * the same number. finish() comes after the last frame and deals with the end checkpoint.
 */
#include "app/headless_tape.h"

#include <fmt/format.h>

#include "app/headless_kill_feed.h"
#include "platform/net/client.h"
#include "platform/net/protocol.h"

namespace zorn::app {
namespace {

// A client index's slot in a per-client list, grown on first use.
RecordedInput& slot(std::vector<RecordedInput>& list, std::size_t client) {
  // Client 3 on an empty list makes four default inputs. Growing may move the entries, so a
  // reference returned earlier must not be kept across another call.
  if (list.size() <= client) list.resize(client + 1);
  return list[client];
}

}  // namespace

// The hooks capture `this`, so the tape must outlive every use of them.
MatchTape::MatchTape(HeadlessMatchOptions& options) {
  options.inputTap = [this](int client, const engine::InputState& input) {
    if (match_ != nullptr) onInput(client, CaptureInput(input));
  };
  options.frameTap = [this] { frameEnded(); };
}

// killsSeen_ keeps each kill from being handed on twice. Kills of one frame all get the state at
// its end.
void MatchTape::frameEnded() {
  if (match_ == nullptr) return;
  const std::vector<HeadlessKill>& kills = match_->kills();
  for (; killsSeen_ < kills.size(); ++killsSeen_)
    onKill(TakeCheckpoint(*match_, frame_, KillLine(kills[killsSeen_])));
  onFrameEnd();
  ++frame_;
}

MatchRecorder::MatchRecorder(HeadlessMatchOptions& options) : MatchTape(options) {
  record_.protocolVersion = net::protocolVersion;
}

void MatchRecorder::onInput(int client, const RecordedInput& input) {
  RecordedInput& last = slot(last_, static_cast<std::size_t>(client));
  // A client's slot starts as an empty input, so nothing is written until it first feeds something
  // else.
  if (input == last) return;
  last = input;
  record_.inputs.push_back(InputFrame{frame_, static_cast<std::uint32_t>(client), input});
}

void MatchRecorder::onKill(MatchCheckpoint checkpoint) {
  record_.checkpoints.push_back(std::move(checkpoint));
}

// After 100 frames frame_ is 100 and the last one played is 99. The empty kill line marks the end
// checkpoint.
void MatchRecorder::finish() {
  if (match_ == nullptr) return;
  // The frame count is the last frame played.
  record_.checkpoints.push_back(TakeCheckpoint(*match_, frame_ == 0 ? 0 : frame_ - 1, {}));
}

MatchReplayCheck::MatchReplayCheck(HeadlessMatchOptions& options, MatchRecord record)
    : MatchTape(options), record_(std::move(record)) {}

void MatchReplayCheck::diverge(std::string why) {
  // Only the first difference is kept; later ones may just follow from it.
  if (!divergence_) divergence_ = std::move(why);
}

void MatchReplayCheck::onInput(int client, const RecordedInput& input) {
  if (divergence_) return;
  // Applies every change up to this frame, whichever client it belongs to. With changes at frames
  // 10 and 25, frames 10 to 24 expect the first.
  for (; input_ < record_.inputs.size() && record_.inputs[input_].frame <= frame_; ++input_)
    slot(expected_, record_.inputs[input_].client) = record_.inputs[input_].input;
  // Taken after the loop, which can grow the list.
  const RecordedInput& expected = slot(expected_, static_cast<std::size_t>(client));
  ++inputsChecked_;
  if (const std::string difference = DescribeInputDifference(expected, input); !difference.empty())
    diverge(fmt::format("frame {}, client {} ({}): {}", frame_, client + 1,
                        match_->client(client).nickname(), difference));
}

void MatchReplayCheck::onKill(MatchCheckpoint checkpoint) {
  if (divergence_) return;
  // An empty kill line is the end checkpoint, so a kill reaching it is one too many.
  if (checkpoint_ >= record_.checkpoints.size() ||
      record_.checkpoints[checkpoint_].killLine.empty()) {
    diverge(fmt::format("frame {}: the kill line \"{}\" is not in the record", checkpoint.frame,
                        checkpoint.killLine));
    return;
  }
  if (std::string difference =
          DescribeCheckpointDifference(record_.checkpoints[checkpoint_], checkpoint);
      !difference.empty()) {
    diverge(std::move(difference));
    return;
  }
  // Reached only on a match, so the index doubles as the count of matched checkpoints.
  ++checkpoint_;
}

// This frame's kills are already handled, so a kill line still due by now was missed.
void MatchReplayCheck::onFrameEnd() {
  if (divergence_ || checkpoint_ >= record_.checkpoints.size()) return;
  const MatchCheckpoint& next = record_.checkpoints[checkpoint_];
  if (!next.killLine.empty() && next.frame <= frame_)
    diverge(fmt::format("frame {}: the recorded kill line \"{}\" did not happen", next.frame,
                        next.killLine));
}

// Compares the end state with the next unmatched checkpoint, unless a divergence was already
// found.
void MatchReplayCheck::finish() {
  if (divergence_ || match_ == nullptr) return;
  const MatchCheckpoint end = TakeCheckpoint(*match_, frame_ == 0 ? 0 : frame_ - 1, {});
  if (checkpoint_ >= record_.checkpoints.size()) {
    diverge(fmt::format("frame {}: the record ends before the match", end.frame));
    return;
  }
  if (std::string difference = DescribeCheckpointDifference(record_.checkpoints[checkpoint_], end);
      !difference.empty()) {
    diverge(std::move(difference));
    return;
  }
  ++checkpoint_;
}

}  // namespace zorn::app
