#pragma once

// A record played again to be watched: the match re-runs from the record's
// options and seed under the replay check, frame by frame, and can be sent
// to any time of it. Going forward simulates as fast as it goes; going back
// starts the match again and simulates to that time, so a seek lands on the
// very state that playing through reaches.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/headless_match.h"
#include "app/headless_record.h"
#include "app/headless_tape.h"
#include "app/match_options.h"
#include "app/match_run.h"

namespace zorn::app {

class ReplaySession {
 public:
  struct Opened {
    std::unique_ptr<ReplaySession> session;
    std::string error;
  };
  // `print` receives the match's account from the session's time on, never
  // while it seeks; none when empty.
  static Opened open(MatchRecord record, std::function<void(const std::string&)> print);
  ReplaySession(const ReplaySession&) = delete;
  ReplaySession& operator=(const ReplaySession&) = delete;
  ~ReplaySession();

  // The players of the record; client i is "Player i+1". 0 when a host watched the bots.
  int players() const;
  // [s] of match the record holds, to its end checkpoint.
  double length() const;
  double time() const;
  // The match has ended as the record's did, or left the record.
  bool done() const;
  void step();
  // Simulates to `seconds` of match (clamped to the record) without printing.
  void seek(double seconds);
  // Checks the end against the record; once, when done.
  void finish() { check_->finish(); }
  HeadlessMatch& match() { return *match_; }
  const std::optional<std::string>& divergence() const { return check_->divergence(); }
  const MatchOptions& options() const { return options_; }

 private:
  ReplaySession(MatchRecord record, MatchOptions options,
                std::function<void(const std::string&)> print);
  // A fresh match at its first frame.
  std::string restart();

  MatchRecord record_;
  MatchOptions options_;
  std::function<void(const std::string&)> print_;
  bool quiet_ = false;
  // The match goes before the check whose hooks it calls.
  std::unique_ptr<MatchReplayCheck> check_;
  std::unique_ptr<HeadlessMatch> match_;
  std::unique_ptr<MatchRun> run_;
};

}  // namespace zorn::app
