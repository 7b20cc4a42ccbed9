/*
 * Drives the frame rate counter with frames of known length and reads the figure it writes to a
 * text widget.
 */
#include <gtest/gtest.h>

#include "game/controls/ks_FrameRate.h"
#include "game/core/ks_UpdateManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/ui/text.h"

namespace zorn::game {
namespace {

class FrameRate : public ::testing::Test {
 protected:
  FrameRate() : scope(world) {
    world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    engine::Ref<engine::GameObject> object = world.createObject("FrameRateUI");
    text = object->addComponent<ui::Text>();
    counter = object->addComponent<ks_FrameRate>();
    counter->TextUI = text;
  }
  void run(double seconds, double frame) {
    // Repeated adding of a fraction such as 1/60 gathers rounding error; the small margin keeps a
    // sum that falls just short of the target from causing one more frame.
    for (double t = 0.0; t < seconds - 1e-9; t += frame) world.step(frame);
  }

  engine::World world{engine::WorldOptions{"frame rate"}};
  engine::World::Scope scope;
  engine::Ref<ui::Text> text;
  engine::Ref<ks_FrameRate> counter;
};

TEST_F(FrameRate, ShowsTheAverageOfEachIntervalWithAtLeastThreeDigits) {
  struct Case {
    double frame;
    const char* shown;
  };
  // One counter goes through all three rates, so each run must be long enough for an interval at
  // the new rate to finish. Seven frames a second shows as "007".
  for (const Case& c :
       {Case{1.0 / 60.0, "060"}, Case{1.0 / 120.0, "120"}, Case{1.0 / 7.0, "007"}}) {
    run(1.2, c.frame);
    EXPECT_EQ(counter->framerate, c.shown);
    EXPECT_EQ(text->text, std::string("FPS: <color=#FFE300>") + c.shown + "</color>");
  }
}

TEST_F(FrameRate, ZeroTimeFramesDoNotCount) {
  run(0.6, 1.0 / 60.0);
  // Counting these two frames would add frames without adding time and push the average above 60.
  world.step(0.0);
  world.step(0.0);
  run(0.6, 1.0 / 60.0);
  EXPECT_EQ(counter->framerate, "060");
}

TEST_F(FrameRate, WithoutATextTheCounterRemovesItself) {
  // Cleared before the first step, so the counter meets the missing text when it starts running.
  // The reference turns false once the component is destroyed.
  counter->TextUI = {};
  world.step(1.0 / 60.0);
  world.step(1.0 / 60.0);
  EXPECT_FALSE(counter);
}

}  // namespace
}  // namespace zorn::game
