#pragma once

// The recorder and the replay check of a headless match, on the match's
// input and frame hooks. A recorder keeps each client's input when it
// changes and the state at every kill line; a replay check plays the match
// again from the same options and stops at the first frame whose input or
// state is not the record's.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/headless_match.h"
#include "app/headless_record.h"

namespace zorn::app {

class MatchTape {
 public:
  MatchTape(const MatchTape&) = delete;
  MatchTape& operator=(const MatchTape&) = delete;
  virtual ~MatchTape() = default;

  // Frames played since the match was made.
  std::uint32_t frames() const { return frame_; }
  // The match the hooks report on; before its first frame.
  void attach(HeadlessMatch& match) { match_ = &match; }

 protected:
  // Sets the hooks of `options`, which must make the match this tape watches.
  explicit MatchTape(HeadlessMatchOptions& options);
  virtual void onInput(int client, const RecordedInput& input) = 0;
  virtual void onKill(MatchCheckpoint checkpoint) = 0;
  virtual void onFrameEnd() {}
  HeadlessMatch* match_ = nullptr;
  std::uint32_t frame_ = 0;

 private:
  void frameEnded();
  std::size_t killsSeen_ = 0;
};

class MatchRecorder : public MatchTape {
 public:
  explicit MatchRecorder(HeadlessMatchOptions& options);
  // Takes the end checkpoint; once, after the last frame.
  void finish();
  MatchRecord& record() { return record_; }

 private:
  void onInput(int client, const RecordedInput& input) override;
  void onKill(MatchCheckpoint checkpoint) override;
  MatchRecord record_;
  std::vector<RecordedInput> last_;
};

class MatchReplayCheck : public MatchTape {
 public:
  MatchReplayCheck(HeadlessMatchOptions& options, MatchRecord record);
  // Compares the end; once, after the last frame (or the divergence).
  void finish();
  // The first difference from the record: frame, client and value.
  const std::optional<std::string>& divergence() const { return divergence_; }
  std::size_t inputsChecked() const { return inputsChecked_; }
  std::size_t checkpointsMatched() const { return checkpoint_; }

 private:
  void onInput(int client, const RecordedInput& input) override;
  void onKill(MatchCheckpoint checkpoint) override;
  void onFrameEnd() override;
  void diverge(std::string why);
  MatchRecord record_;
  std::size_t input_ = 0;
  std::size_t checkpoint_ = 0;
  std::vector<RecordedInput> expected_;
  std::size_t inputsChecked_ = 0;
  std::optional<std::string> divergence_;
};

}  // namespace zorn::app
