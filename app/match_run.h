#pragma once

// The run of `zorn match` frame by frame: when the last round's end has been
// shown long enough, when the scripted input settles before it, when a
// round the clock did not end is ended by force. The match command and the
// replays step it alike, so a replay ends where its record did.

#include <optional>

#include "app/headless_match.h"
#include "app/match_options.h"

namespace zorn::app {

// The headless clients that play: with bots and without --players, none
// (a host watches).
int PlayersOf(const MatchOptions& options);
// The match's settings from the command's options.
HeadlessMatchOptions MatchSettingsOf(const MatchOptions& options);
// Adds the clients the command adds: the players, or the host.
void AddClients(HeadlessMatch& match, const MatchOptions& options);

class MatchRun {
 public:
  // `rounds` and `roundSeconds` as the command was given them.
  MatchRun(HeadlessMatch& match, int rounds, int roundSeconds);
  // Whether the run has reached its end (or its hard limit).
  bool done() const;
  // One frame of kFrame.
  void step();

 private:
  HeadlessMatch& match_;
  int rounds_;
  int roundSeconds_;
  double limit_;
  std::optional<double> end_;
  bool settled_ = false;
};

}  // namespace zorn::app
