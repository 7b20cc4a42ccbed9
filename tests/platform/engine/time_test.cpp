/*
 * Checks how a frame's length turns into game time, fixed steps and system calls. Tests feed
 * chosen frame lengths to World::step and read the results from the world's time object, from a
 * component that records what it sees in fixedUpdate, or from journal lines. The expected numbers
 * rest on the defaults confirmed further down: a fixed step of 0.02, a time scale of 1 and a
 * longest frame of 0.3333.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "tests/platform/engine/journal.h"

namespace zorn::engine {
namespace {

// Samples the time inside the fixed step, where the values differ from those seen after the frame.
// The fields keep the last step's sample.
struct FixedCounter : Component {
  void fixedUpdate() override {
    ++count;
    fixedDelta = world().time().deltaTime();
    timeSeen = world().time().time();
  }
  int count = 0;
  float fixedDelta = 0.0f;
  float timeSeen = 0.0f;
};

TEST(Time, FixedStepsPerFrameFollowGameTimeWithACatchUpCap) {
  struct Case {
    const char* name;
    double frame;
    int frames;
    float timeScale;
    std::vector<int> perFrame;
  };
  // Time left over carries into the next frame: at 0.05 the first frame runs 2 steps and keeps
  // 0.01, so the next has 0.06 and runs 3. A frame of 1.0 is cut to 0.3333, which holds 16 steps,
  // and the remainder lifts the second frame to 17.
  const Case cases[] = {
      {"frame equals step", 0.02, 3, 1.0f, {1, 1, 1}},
      {"half step frames", 0.01, 4, 1.0f, {0, 1, 0, 1}},
      {"two and a half steps", 0.05, 4, 1.0f, {2, 3, 2, 3}},
      {"sixtieth frames", 1.0 / 60.0, 6, 1.0f, {0, 1, 1, 1, 1, 1}},
      {"long frame is capped", 1.0, 2, 1.0f, {16, 17}},
      {"zero frame", 0.0, 2, 1.0f, {0, 0}},
      {"half speed", 0.02, 4, 0.5f, {0, 1, 0, 1}},
      {"paused", 0.1, 3, 0.0f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.time().setTimeScale(c.timeScale);
    Ref<FixedCounter> counter = world.createObject("a")->addComponent<FixedCounter>();
    std::vector<int> perFrame;
    for (int i = 0; i < c.frames; ++i) {
      // Counting the difference shows in which frame a step ran, which a total would hide.
      const int before = counter->count;
      world.step(c.frame);
      perFrame.push_back(counter->count - before);
    }
    EXPECT_EQ(perFrame, c.perFrame);
  }
}

// Guards against rounding drift: 100 s at 0.02 must be exactly 5000 steps. As a double, 0.02f is
// slightly below 0.02, so the second run adds up to a little under 100 s and must still yield its
// full 5000.
TEST(Time, ManySmallFramesNeitherGainNorLoseFixedSteps) {
  World world;
  Ref<FixedCounter> counter = world.createObject("a")->addComponent<FixedCounter>();
  for (int i = 0; i < 6000; ++i) world.step(1.0 / 60.0);  // 100 s
  EXPECT_EQ(counter->count, 5000);
  for (int i = 0; i < 5000; ++i) world.step(0.02f);  // float frames: another 100 s
  EXPECT_EQ(counter->count, 10000);
}

TEST(Time, FrameValuesAreScaledAndCappedButUnscaledTimeIsNot) {
  // The clock is declared before the world that holds a pointer to it, so it is destroyed later.
  // Starting at 100 shows that realtimeSinceStartup counts from the world's creation and not from
  // the clock's zero.
  FakeClock clock(100.0);
  World world({.clock = &clock});
  world.time().setTimeScale(2.0f);
  clock.advance(0.5);
  world.step(0.5);
  const Time& time = world.time();
  EXPECT_EQ(time.frameCount(), 1);
  EXPECT_FLOAT_EQ(time.unscaledDeltaTime(), 0.5f);
  // The cap is applied before the scale: 0.5 is cut to 0.3333 and then doubled to 0.6666. Unscaled
  // and real time keep the full 0.5.
  EXPECT_FLOAT_EQ(time.deltaTime(), 0.3333f * 2.0f);
  EXPECT_FLOAT_EQ(time.time(), 0.6666f);
  EXPECT_FLOAT_EQ(time.unscaledTime(), 0.5f);
  EXPECT_DOUBLE_EQ(time.realtimeSinceStartup(), 0.5);

  clock.advance(0.25);
  world.step();  // measures the frame on the clock
  EXPECT_FLOAT_EQ(time.unscaledDeltaTime(), 0.25f);
  EXPECT_EQ(time.frameCount(), 2);
}

// The 0.5 frame is above the cap, so the sum of 0.75 also shows that real time is not capped.
TEST(Time, WorldWithoutAClockRunsItsOwnFromTheFrameTimes) {
  World world;
  world.step(0.25);
  world.step(0.5);
  EXPECT_DOUBLE_EQ(world.time().realtimeSinceStartup(), 0.75);
}

TEST(Time, InsideAFixedStepDeltaIsTheStepAndTimeIsFixedTime) {
  World world;
  Ref<FixedCounter> counter = world.createObject("a")->addComponent<FixedCounter>();
  world.step(0.05);
  EXPECT_FLOAT_EQ(counter->fixedDelta, 0.02f);
  // A frame of 0.05 holds two fixed steps, and the last one sees 2 * 0.02 = 0.04. After the frame
  // the same getters give frame values again.
  EXPECT_FLOAT_EQ(counter->timeSeen, 0.04f);
  EXPECT_FLOAT_EQ(world.time().time(), 0.05f);
  EXPECT_FLOAT_EQ(world.time().deltaTime(), 0.05f);
}

// NaN and infinity each log an error, while the negative length becomes zero silently, hence 2
// errors for 3 calls. All three still count as frames.
TEST(Time, FrameTimeThatIsNotANumberCountsAsZero) {
  LogCapture capture;
  World world;
  world.step(std::numeric_limits<double>::quiet_NaN());
  world.step(std::numeric_limits<double>::infinity());
  world.step(-1.0);
  EXPECT_EQ(world.time().frameCount(), 3);
  EXPECT_FLOAT_EQ(world.time().time(), 0.0f);
  EXPECT_FLOAT_EQ(world.time().unscaledTime(), 0.0f);
  EXPECT_EQ(capture.count(LogLevel::Error), 2u);
}

TEST(Time, InvalidSettingsAreRefusedWithALogLine) {
  LogCapture capture;
  World world;
  world.time().setFixedDeltaTime(0.0f);
  world.time().setTimeScale(-1.0f);
  // This limit is shorter than one fixed step of 0.02.
  world.time().setMaximumDeltaTime(0.001f);
  EXPECT_EQ(capture.count(LogLevel::Error), 3u);
  EXPECT_FLOAT_EQ(world.time().fixedDeltaTime(), 0.02f);
  EXPECT_FLOAT_EQ(world.time().timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(world.time().maximumDeltaTime(), 0.3333f);
}

// Writes its name and the hook to the same journal as the recorders, so that systems and
// components can be compared in one sequence.
class JournalSystem : public System {
 public:
  JournalSystem(std::string name, int order) : name_(std::move(name)), order_(order) {}
  int order() const override { return order_; }
  void frameStart(World& world) override { note(world, "frameStart"); }
  void afterFixedStep(World& world) override { note(world, "afterFixedStep"); }
  void frameEnd(World& world) override { note(world, "frameEnd"); }

 private:
  void note(World& world, const char* hook) {
    world.local<testing::Journal>().lines.push_back(name_ + ":" + hook);
  }
  std::string name_;
  int order_;
};

TEST(Time, SystemsRunAtTheirPointsOfTheFrameInOrder) {
  World world;
  world.addSystem(std::make_unique<JournalSystem>("late", 10));
  JournalSystem& net = world.addSystem(std::make_unique<JournalSystem>("net", -5));
  world.addSystem(std::make_unique<JournalSystem>("physics", 0));
  // Three systems share this type and the lookup returns the one with the lowest order, although
  // it was added second.
  EXPECT_EQ(world.system<JournalSystem>(), &net);
  testing::addRecorder(*world.createObject("a"), "a");
  // A frame of 0.02 holds exactly one fixed step, so the fixed hooks appear once in the list
  // below.
  world.step(0.02);
  using TimeLines = std::vector<std::string>;
  EXPECT_EQ(testing::takeJournal(world),
            (TimeLines{"a:awake", "a:onEnable", "a:start", "net:frameStart", "physics:frameStart",
                       "late:frameStart", "a:fixedUpdate", "net:afterFixedStep",
                       "physics:afterFixedStep", "late:afterFixedStep", "a:update", "a:lateUpdate",
                       "net:frameEnd", "physics:frameEnd", "late:frameEnd"}));
}

// The inner call is refused without counting a frame, and the outer frame still completes. If it
// were let through, update would call step again without end.
TEST(Time, StepFromInsideAStepIsRefused) {
  struct Reenters : Component {
    void update() override { world().step(0.02); }
  };
  LogCapture capture;
  World world;
  world.createObject("a")->addComponent<Reenters>();
  world.step(0.02);
  EXPECT_EQ(world.time().frameCount(), 1);
  EXPECT_TRUE(capture.contains(LogLevel::Error, "inside a step"));
}

}  // namespace
}  // namespace zorn::engine
