/*
 * Turns window events into wishes the play loop picks up: pause and speed change what MatchTimeFor
 * answers at once, while a seek waits until TakeSeek hands it over and clears it.
 */
#include "app/play_replay_controls.h"

#include <algorithm>

namespace zorn::app {

void ReplayControls::Handle(const render::WindowEvent& event, double now) {
  using Kind = render::WindowEvent::Kind;
  using engine::KeyCode;
  const auto faster = [this](double by) { speed_ = std::clamp(speed_ * by, kMinSpeed, kMaxSpeed); };
  if (event.kind == Kind::Quit) quit_ = true;
  if (event.kind == Kind::TextInput) {
    if (event.text == "+" || event.text == "=") faster(2.0);
    if (event.text == "-") faster(0.5);
  }
  if (event.kind != Kind::KeyDown) return;
  // A seek on top of one not yet taken goes on from where that one goes.
  const double from = seek_.value_or(now);
  switch (event.key) {
    case KeyCode::Space:
      paused_ = !paused_;
      break;
    case KeyCode::UpArrow:
      faster(2.0);
      break;
    case KeyCode::DownArrow:
      faster(0.5);
      break;
    case KeyCode::LeftArrow:
      // Floored at the start: from 4 s the left arrow asks for 0, not -6. The forward seek has no
      // upper bound here; the session clamps it to the record.
      seek_ = std::max(from - kSeekStep, 0.0);
      break;
    case KeyCode::RightArrow:
      seek_ = from + kSeekStep;
      break;
    case KeyCode::Escape:
      quit_ = true;
      break;
    default:
      break;
  }
}

std::optional<double> ReplayControls::TakeSeek() {
  std::optional<double> seek = seek_;
  seek_.reset();
  return seek;
}

}  // namespace zorn::app
