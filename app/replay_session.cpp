/*
 * Runs a recorded match again from its options, with a check attached that compares it to the
 * record. The check, the match and the run that steps it are built together by restart. The match
 * only moves forward, so seek rebuilds all three to go back, then steps with printing off until
 * the target time.
 */
#include "app/replay_session.h"

#include <algorithm>

namespace zorn::app {

ReplaySession::Opened ReplaySession::open(MatchRecord record,
                                          std::function<void(const std::string&)> print) {
  ParsedMatchOptions parsed = MatchOptionsFromJson(record.options);
  if (!parsed.options) return Opened{nullptr, parsed.error};
  std::unique_ptr<ReplaySession> session(
      new ReplaySession(std::move(record), std::move(*parsed.options), std::move(print)));
  if (std::string error = session->restart(); !error.empty()) return Opened{nullptr, error};
  return Opened{std::move(session), {}};
}

ReplaySession::ReplaySession(MatchRecord record, MatchOptions options,
                             std::function<void(const std::string&)> print)
    : record_(std::move(record)), options_(std::move(options)), print_(std::move(print)) {}

ReplaySession::~ReplaySession() {
  run_.reset();
  match_.reset();
}

std::string ReplaySession::restart() {
  run_.reset();
  match_.reset();
  HeadlessMatchOptions settings = MatchSettingsOf(options_);
  // Holding `this` is sound because a session lives on the heap and can be neither copied nor
  // moved.
  settings.print = [this](const std::string& line) {
    if (!quiet_ && print_) print_(line);
  };
  check_ = std::make_unique<MatchReplayCheck>(settings, record_);
  HeadlessMatch::Made made = HeadlessMatch::make(settings);
  if (!made.match) return made.error;
  match_ = std::move(made.match);
  check_->attach(*match_);
  AddClients(*match_, options_);
  run_ = std::make_unique<MatchRun>(*match_, options_.rounds, options_.time);
  return {};
}

int ReplaySession::players() const {
  return PlayersOf(options_);
}

double ReplaySession::length() const {
  if (record_.checkpoints.empty()) return 0.0;
  // Frames count from 0, so a last checkpoint at frame 299 means 300 frames of match.
  return (record_.checkpoints.back().frame + 1) * HeadlessMatch::kFrame;
}

double ReplaySession::time() const {
  return match_->time();
}

bool ReplaySession::done() const {
  return run_->done() || divergence().has_value() || match_->failure().has_value();
}

void ReplaySession::step() {
  // Callers may keep stepping after the end; the state then stays as it is.
  if (!done()) run_->step();
}

void ReplaySession::seek(double seconds) {
  seconds = std::clamp(seconds, 0.0, length());
  // Half a frame of slack: the clock adds up frames of kFrame.
  if (seconds < time() - HeadlessMatch::kFrame * 0.5) restart();
  quiet_ = true;
  while (time() < seconds - HeadlessMatch::kFrame * 0.5 && !done()) step();
  quiet_ = false;
}

}  // namespace zorn::app
