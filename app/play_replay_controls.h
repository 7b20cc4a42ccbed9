#pragma once

// The window's replay keys: Space pauses and resumes, + and - (or the up
// and down arrows) double and halve the speed, the left and right arrows
// seek back and forward, Escape leaves. Nothing here steps the match: the
// loop asks how much match time the wall time it had is worth, and where to
// seek.

#include <optional>

#include "platform/render/gl/window.h"

namespace zorn::app {

class ReplayControls {
 public:
  // [Limit: kMinSpeed..kMaxSpeed] times real time.
  static constexpr double kMinSpeed = 0.125;
  static constexpr double kMaxSpeed = 16.0;
  // [Units: s] of match an arrow seeks.
  static constexpr double kSeekStep = 10.0;

  void Handle(const render::WindowEvent& event, double now);
  bool Paused() const { return paused_; }
  double Speed() const { return speed_; }
  bool QuitWanted() const { return quit_; }
  // Where a key asked to go, in match seconds (not clamped), once.
  std::optional<double> TakeSeek();
  // Match seconds that `wallSeconds` of the window's time are worth now.
  double MatchTimeFor(double wallSeconds) const { return paused_ ? 0.0 : wallSeconds * speed_; }

 private:
  bool paused_ = false;
  double speed_ = 1.0;
  bool quit_ = false;
  std::optional<double> seek_;
};

}  // namespace zorn::app
