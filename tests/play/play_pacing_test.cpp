// The window's frame cap, decided from given times (nothing sleeps here).

#include <gtest/gtest.h>

#include <vector>

#include "app/play_pacing.h"

namespace zorn::app {
namespace {

// Frames a loop shows in one second when it asks every `step` seconds (a
// display's refresh or a slow frame) and waits as the pacer says.
int FramesInASecond(FramePacer& pacer, double step) {
  int shown = 0;
  double now = 0.0;
  while (now < 1.0 - 1e-9) {
    now += pacer.WaitBefore(now);
    if (now >= 1.0 - 1e-9) break;
    pacer.Shown(now);
    ++shown;
    now += step;
  }
  return shown;
}

struct PacingCase {
  const char* name;
  bool lock60;
  double step;  // [s] how soon the loop could show the next frame
  int frames;   // shown in the first second
};

TEST(FramePacing, Lock60CapsAFastDisplayAtSixtyAndLeavesASlowOneAlone) {
  const PacingCase cases[] = {
      {"locked, a 144 Hz display", true, 1.0 / 144.0, 60},
      {"locked, frames as fast as they come", true, 0.0005, 60},
      {"locked, a 30 fps machine", true, 1.0 / 30.0, 30},
      {"unlocked, a 144 Hz display", false, 1.0 / 144.0, 144},
  };
  for (const PacingCase& c : cases) {
    SCOPED_TRACE(c.name);
    FramePacer pacer(FrameCap(c.lock60));
    EXPECT_NEAR(FramesInASecond(pacer, c.step), c.frames, 1);
  }
}

TEST(FramePacing, ALateFrameNeitherShiftsTheCadenceNorBringsABurst) {
  FramePacer pacer(60.0);
  pacer.Shown(0.0);
  EXPECT_NEAR(pacer.WaitBefore(0.004), 1.0 / 60.0 - 0.004, 1e-9);
  // A little late: the next is still due on the old beat.
  pacer.Shown(1.0 / 60.0 + 0.003);
  EXPECT_NEAR(pacer.WaitBefore(1.0 / 60.0 + 0.004), 2.0 / 60.0 - (1.0 / 60.0 + 0.004), 1e-9);
  // Half a second late (a stall): one frame at once, then a full interval, not a catch-up.
  pacer.Shown(0.5);
  EXPECT_NEAR(pacer.WaitBefore(0.5), 1.0 / 60.0, 1e-9);
}

}  // namespace
}  // namespace zorn::app
