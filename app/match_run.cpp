#include "app/match_run.h"

#include <algorithm>

namespace zorn::app {
namespace {

// After the last round's end: the finish countdown, then a moment on the
// results screen; with rounds, the end comes before the next round resets
// the scores. [s]
constexpr double kAfterLastMatch = 11.0;
constexpr double kAfterLastRound = 9.0;
// The scripted input stops this long before the end, so the last lines show
// how closely the copies settle on their owners. [s]
constexpr double kSettle = 1.0;
// A round that the clock has not ended this long after its time is ended by
// the master. [s]
constexpr double kRoundGrace = 10.0;
// Joining, the card choice and the start countdown come before the first round. [s]
constexpr double kBeforeFirstRound = 10.0;

}  // namespace

int PlayersOf(const MatchOptions& options) {
  return options.bots > 0 && !options.playersGiven ? 0 : options.players;
}

HeadlessMatchOptions MatchSettingsOf(const MatchOptions& options) {
  HeadlessMatchOptions settings = options.matchOptions();
  settings.oneMatch = options.rounds <= 1;
  settings.autoTeam = options.autoTeam;
  settings.botSkill = options.botSkill;
  settings.kickVoteAt = options.kickVote;
  settings.joinRoom = options.join;
  settings.waitForPlayers = std::max(PlayersOf(options), 1);
  return settings;
}

void AddClients(HeadlessMatch& match, const MatchOptions& options) {
  const int players = PlayersOf(options);
  if (players == 0) match.addClient(HeadlessMatch::Role::Host);
  for (int i = 0; i < players; ++i) match.addClient();
}

MatchRun::MatchRun(HeadlessMatch& match, int rounds, int roundSeconds)
    : match_(match),
      rounds_(std::max(rounds, 1)),
      roundSeconds_(roundSeconds),
      limit_(kBeforeFirstRound + rounds_ * (roundSeconds + kAfterLastMatch + kRoundGrace)) {}

bool MatchRun::done() const {
  return match_.time() >= limit_ || (end_ && match_.time() >= *end_);
}

void MatchRun::step() {
  const int played = static_cast<int>(match_.rounds().size());
  if (!end_ && played >= rounds_)
    end_ = match_.time() + (rounds_ > 1 ? kAfterLastRound : kAfterLastMatch);
  if (!end_ && match_.time() > kBeforeFirstRound + (played + 1) * (roundSeconds_ + kRoundGrace))
    match_.finish();
  if (!settled_ && end_ && match_.time() >= *end_ - kSettle) {
    match_.setScripted(false);
    settled_ = true;
  }
  match_.run(HeadlessMatch::kFrame);
}

}  // namespace zorn::app
