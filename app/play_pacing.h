#pragma once

// How often the window's loop shows a frame: at most the cap a second
// (the game data's Lock60FPS: 60), or as the display and driver allow (0).
// Times are seconds of the loop's own clock; nothing here sleeps.

namespace zorn::app {

class FramePacer {
 public:
  // `framesPerSecond`: the cap [Limit: >= 0]; 0 leaves frames uncapped.
  explicit FramePacer(double framesPerSecond);

  // How long to wait at `now` before the next frame may be shown; 0: show it now.
  double WaitBefore(double now) const;
  // A frame was shown at `now`: the next is due one interval after the last
  // due time, so a frame late by a little does not shift the cadence; one
  // late by a whole interval or more starts it again from now (no burst).
  void Shown(double now);

 private:
  double interval_ = 0.0;
  double nextAt_ = 0.0;
  bool started_ = false;
};

// The cap the game data asks for: 60 frames a second with Lock60FPS, else none.
inline double FrameCap(bool lock60) {
  return lock60 ? 60.0 : 0.0;
}

}  // namespace zorn::app
