/*
 * Tests coroutine routines and delayed calls as the world steps through its frames. Routines and
 * component callbacks write words into one journal on a Runner, and the order of those words shows
 * where in a frame each wait resumes: fixed steps first, then update, resumed routines, the late
 * pass and end-of-frame waits. Further tests cover nesting, stopping, exceptions and the release
 * of coroutine frames. The final group covers calls made by name after a delay, which follow other
 * rules than routines when a component is disabled.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "tests/platform/engine/journal.h"

namespace zorn::engine {
namespace {

using Lines = std::vector<std::string>;

// Steps the world and returns, per frame, what the routines wrote.
class Runner : public Component {
 public:
  Lines lines;
  void note(std::string line) { lines.push_back(std::move(line)); }
  void update() override { note("update"); }
  void lateUpdate() override { note("late"); }
};

// The member order matters: the object and runner are made from the world, so the world has to be
// declared first. It stands apart from the fixture so that table tests can build a new one for
// each case.
struct Stage {
  World world;
  Ref<GameObject> object = world.createObject("runner");
  Ref<Runner> runner = object->addComponent<Runner>();

  // Clears the journal first, so the result holds this frame alone. Words written by
  // startRoutine() before the frame have to be checked before this call.
  Lines frame(double seconds = 0.1) {
    runner->lines.clear();
    world.step(seconds);
    return runner->lines;
  }
};

struct RoutineTest : Stage, ::testing::Test {};

Routine waitsNextFrame(Runner& r) {
  r.note("begin");
  co_await wait::nextFrame();
  r.note("after next frame");
}

// The part before the first wait runs inside startRoutine(). After the wait the routine resumes
// once, between the update and late passes, and is then finished.
TEST_F(RoutineTest, RunsAtOnceToItsFirstWaitThenResumesAfterTheNextUpdate) {
  runner->startRoutine(waitsNextFrame(*runner));
  EXPECT_EQ(runner->lines, (Lines{"begin"}));
  EXPECT_EQ(frame(), (Lines{"update", "after next frame", "late"}));
  EXPECT_EQ(frame(), (Lines{"update", "late"}));
}

Routine waitsSeconds(Runner& r, double seconds) {
  co_await wait::seconds(seconds);
  r.note("seconds");
}
// Writes the same word as the scaled version, so the table test can look for one word in both.
Routine waitsRealtime(Runner& r, double seconds) {
  co_await wait::realtime(seconds);
  r.note("seconds");
}

TEST(Routines, SecondsFollowScaledTimeAndRealtimeFollowsTheClock) {
  struct Case {
    const char* name;
    bool realtime;
    double seconds;
    float timeScale;
    double frame;
    int expectedFrame;
  };
  // The expected frame is the delay divided by the time that counts per frame. At half speed a 0.1
  // s frame adds 0.05 s, so 0.3 s takes 6. As a double, 0.1f is slightly more than 0.1, yet five
  // frames of 0.02 s must still be enough. Real time keeps running at scale 0 and takes a 0.5 s
  // frame in full.
  const Case cases[] = {
      {"scaled 0.3 s at 0.1 s frames", false, 0.3, 1.0f, 0.1, 3},
      {"scaled at half speed", false, 0.3, 0.5f, 0.1, 6},
      {"scaled zero still waits a frame", false, 0.0, 1.0f, 0.1, 1},
      {"scaled float delay", false, 0.1f, 1.0f, 0.02, 5},
      {"realtime ignores time scale", true, 0.3, 0.0f, 0.1, 3},
      {"realtime ignores the frame cap", true, 1.0, 1.0f, 0.5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.time().setTimeScale(c.timeScale);
    Ref<Runner> runner = world.createObject("r")->addComponent<Runner>();
    runner->startRoutine(c.realtime ? waitsRealtime(*runner, c.seconds)
                                    : waitsSeconds(*runner, c.seconds));
    int resumedAt = 0;
    // The limit of 20 frames ends a wait that never resumes; the result then stays 0 and fails the
    // comparison.
    for (int frame = 1; frame <= 20 && resumedAt == 0; ++frame) {
      runner->lines.clear();
      world.step(c.frame);
      if (std::find(runner->lines.begin(), runner->lines.end(), "seconds") != runner->lines.end())
        resumedAt = frame;
    }
    EXPECT_EQ(resumedAt, c.expectedFrame);
  }
}

Routine waitsEndOfFrame(Runner& r) {
  co_await wait::endOfFrame();
  r.note("end of frame");
  co_await wait::endOfFrame();
  r.note("end of next frame");
}

TEST_F(RoutineTest, EndOfFrameResumesAfterTheLatePass) {
  struct StartsInUpdate : Component {
    Runner* runner = nullptr;
    void update() override {
      // Started in the update pass, the first wait still ends in this same frame, while the
      // second, begun at the end of a frame, has to last until the end of the next.
      if (!started) startRoutine(waitsEndOfFrame(*runner));
      started = true;
    }
    bool started = false;
  };
  object->addComponent<StartsInUpdate>()->runner = runner.get();
  EXPECT_EQ(frame(), (Lines{"update", "late", "end of frame"}));
  EXPECT_EQ(frame(), (Lines{"update", "late", "end of next frame"}));
}

Routine stepsWithPhysics(Runner& r, int steps) {
  for (int i = 0; i < steps; ++i) {
    co_await wait::fixedStep();
    // to_string gives six decimals, so the first four characters of "0.020000" leave "0.02".
    r.note("step at " + std::to_string(r.world().time().fixedTime()).substr(0, 4));
  }
}

TEST_F(RoutineTest, FixedStepWaitsResumeOncePerFixedStep) {
  struct Physics : System {
    Runner* runner = nullptr;
    void afterFixedStep(World&) override { runner->note("physics"); }
  };
  world.addSystem(std::make_unique<Physics>()).runner = runner.get();
  runner->startRoutine(stepsWithPhysics(*runner, 3));
  // With a fixed step of 0.02 s, 0.01 s is too short for any step. The remainder carries over:
  // 0.01 + 0.05 makes 0.06, so the next frame runs three steps, all before update, and the routine
  // resumes after the systems in each.
  EXPECT_EQ(frame(0.01), (Lines{"update", "late"}));
  EXPECT_EQ(frame(0.05), (Lines{"physics", "step at 0.02", "physics", "step at 0.04", "physics",
                                "step at 0.06", "update", "late"}));
  EXPECT_EQ(world.routineCount(), 0u);
}

// The flag is held by reference, so the caller's variable has to outlive the routine.
Routine waitsUntil(Runner& r, const bool& flag) {
  co_await wait::until([&flag] { return flag; });
  r.note("until");
  co_await wait::whileTrue([&flag] { return flag; });
  r.note("while");
}

TEST_F(RoutineTest, UntilAndWhileCheckTheirConditionEachFrame) {
  bool flag = false;
  runner->startRoutine(waitsUntil(*runner, flag));
  EXPECT_EQ(frame(), (Lines{"update", "late"}));
  flag = true;
  // The flag is still true when the second wait begins, so the routine stays suspended until the
  // flag turns false.
  EXPECT_EQ(frame(), (Lines{"update", "until", "late"}));
  EXPECT_EQ(frame(), (Lines{"update", "late"}));
  flag = false;
  EXPECT_EQ(frame(), (Lines{"update", "while", "late"}));
}

// An awaited routine starts at once, in the same frame as the await, and its caller resumes in the
// frame in which it ends. With depth 1 there are two next-frame waits, so the whole chain takes
// two frames and returning through the levels costs none.
Routine inner(Runner& r, int depth) {
  r.note("inner " + std::to_string(depth) + " begin");
  co_await wait::nextFrame();
  if (depth > 0) co_await inner(r, depth - 1);
  r.note("inner " + std::to_string(depth) + " end");
}
Routine outer(Runner& r) {
  r.note("outer begin");
  co_await inner(r, 1);
  r.note("outer end");
}

TEST_F(RoutineTest, NestedRoutinesRunToTheirEndBeforeTheCallerGoesOn) {
  runner->startRoutine(outer(*runner));
  EXPECT_EQ(runner->lines, (Lines{"outer begin", "inner 1 begin"}));
  EXPECT_EQ(frame(), (Lines{"update", "inner 0 begin", "late"}));
  EXPECT_EQ(frame(), (Lines{"update", "inner 0 end", "inner 1 end", "outer end", "late"}));
  EXPECT_EQ(world.routineCount(), 0u);
}

Routine forever(Runner& r) {
  for (;;) {
    co_await wait::nextFrame();
    r.note("tick");
  }
}

TEST_F(RoutineTest, StopEndsOneRoutineAndStopAllEndsEveryOne) {
  // Two starts of the same function are separate routines, and the handle picks out one of them.
  RoutineHandle first = runner->startRoutine(forever(*runner));
  runner->startRoutine(forever(*runner));
  EXPECT_EQ(frame(), (Lines{"update", "tick", "tick", "late"}));
  runner->stopRoutine(first);
  EXPECT_EQ(frame(), (Lines{"update", "tick", "late"}));
  runner->stopAllRoutines();
  EXPECT_EQ(frame(), (Lines{"update", "late"}));
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, DisablingDeactivatingOrDestroyingStopsRoutines) {
  struct Case {
    const char* name;
    std::function<void(Stage&)> end;
  };
  const Case cases[] = {
      {"disabled", [](Stage& t) { t.runner->setEnabled(false); }},
      {"deactivated", [](Stage& t) { t.object->setActive(false); }},
      {"parent deactivated",
       [](Stage& t) {
         Ref<GameObject> parent = t.world.createObject("parent");
         t.object->transform().setParent(&parent->transform());
         parent->setActive(false);
       }},
      {"destroyed", [](Stage& t) { t.world.destroy(t.object); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage t;
    t.runner->startRoutine(forever(*t.runner));
    t.frame();
    c.end(t);
    t.world.step(0.1);
    EXPECT_EQ(t.world.routineCount(), 0u);
    // The reference tests false once the runner is destroyed, so that case skips the revival
    // check.
    if (t.runner) {
      t.runner->lines.clear();
      // Switching the component and object on again must not bring the old routine back; it was
      // ended, not paused.
      t.runner->setEnabled(true);
      t.object->setActive(true);
      t.world.step(0.1);
      EXPECT_EQ(std::count(t.runner->lines.begin(), t.runner->lines.end(), "tick"), 0);
    }
  }
}

// Lives inside a coroutine frame and reports when that frame is destroyed. It writes to the
// runner, so the runner has to outlive the frame.
struct Guard {
  Runner* runner;
  ~Guard() { runner->note("frame freed"); }
};
Routine guardedInner(Runner& r) {
  Guard guard{&r};
  co_await wait::seconds(10.0);
  r.note("never");
}
Routine guardedOuter(Runner& r) {
  Guard guard{&r};
  co_await guardedInner(r);
  r.note("never");
}

TEST_F(RoutineTest, StoppingWhileNestedFreesEveryFrameOfTheChain) {
  RoutineHandle handle = runner->startRoutine(guardedOuter(*runner));
  frame();
  runner->lines.clear();
  runner->stopRoutine(handle);
  // Checked before another step: stopRoutine() frees both the waiting inner frame and the outer
  // one that awaits it during the call itself.
  EXPECT_EQ(runner->lines, (Lines{"frame freed", "frame freed"}));
  EXPECT_EQ(frame(), (Lines{"update", "late"}));
}

struct Copier : Component {
  Runner* runner = nullptr;
  Lines* out = nullptr;
  // Takes a copy of the journal while the world is being torn down, since the runner is gone when
  // the test can next look.
  void onDestroy() override { *out = runner->lines; }
};

TEST(Routines, WorldEndFreesRoutineFramesBeforeTheObjectsTheyUse) {
  Lines seen;
  {
    World world;
    // Made first, so it goes first, while the runner is still there to read.
    Ref<Copier> copier = world.createObject("c")->addComponent<Copier>();
    Ref<Runner> runner = world.createObject("r")->addComponent<Runner>();
    copier->runner = runner.get();
    // The target is declared outside the block, so it outlives the world that writes to it.
    copier->out = &seen;
    // One frame here and two in the nested chain below make the three expected words. All three
    // must be in the journal before the first object's onDestroy runs.
    world.startRoutine(guardedInner(*runner));
    runner->startRoutine(guardedOuter(*runner));
    world.step(0.1);
    runner->lines.clear();
  }
  EXPECT_EQ(seen, (Lines{"frame freed", "frame freed", "frame freed"}));
}

TEST_F(RoutineTest, StartingOnAnInactiveComponentIsRefused) {
  LogCapture capture;
  runner->setEnabled(false);
  RoutineHandle handle = runner->startRoutine(forever(*runner));
  // A refused start gives an empty handle, and the routine's body never begins.
  EXPECT_FALSE(handle);
  EXPECT_TRUE(capture.contains(LogLevel::Warning, "Routine not started"));
  EXPECT_EQ(world.routineCount(), 0u);
}

Routine stopsItself(Runner& r) {
  r.note("before");
  // A running coroutine cannot be destroyed from within its own body, so the stop takes effect
  // when control leaves it at the next wait.
  r.stopAllRoutines();
  r.note("runs on to its wait");
  co_await wait::nextFrame();
  r.note("never");
}

TEST_F(RoutineTest, RoutineThatStopsItselfEndsAtItsNextWait) {
  runner->startRoutine(stopsItself(*runner));
  EXPECT_EQ(runner->lines, (Lines{"before", "runs on to its wait"}));
  EXPECT_EQ(frame(), (Lines{"update", "late"}));
}

Routine throwsLater(Runner& r) {
  co_await wait::nextFrame();
  throw std::runtime_error("broken routine");
  r.note("never");
}
Routine callsThrower(Runner& r) {
  // The exception ends the caller too: it is logged, not passed on to the stepping code, and the
  // late pass still runs.
  co_await throwsLater(r);
  r.note("caller goes on");
}

TEST_F(RoutineTest, ThrowingRoutineIsLoggedAndEndsItsWholeChain) {
  LogCapture capture;
  runner->startRoutine(callsThrower(*runner));
  EXPECT_EQ(frame(), (Lines{"update", "late"}));
  EXPECT_TRUE(capture.contains(LogLevel::Error, "broken routine"));
  EXPECT_EQ(world.routineCount(), 0u);
}

Routine setsCurrentWorld(World*& seen) {
  co_await wait::nextFrame();
  seen = World::current();
}

TEST(Routines, WorldRoutinesRunWithTheirWorldCurrent) {
  World a;
  World b;
  World* seen = nullptr;
  b.startRoutine(setsCurrentWorld(seen));
  // Stepping one world must not resume another world's routine, so nothing has been recorded yet.
  a.step(0.1);
  EXPECT_EQ(seen, nullptr);
  b.step(0.1);
  EXPECT_EQ(seen, &b);
  // The current world is set just for the duration of a step and is cleared afterwards.
  EXPECT_EQ(World::current(), nullptr);
}

// --- Delayed calls by name ---

TEST_F(RoutineTest, InvokeCallsOnceAfterItsDelay) {
  int calls = 0;
  // With 0.1 s frames the clock stands at 0.2 after two steps, short of 0.25, and at 0.3 after the
  // third, so the call lands there.
  runner->invoke("Respawn", 0.25f, [&] { ++calls; });
  EXPECT_TRUE(runner->isInvoking("Respawn"));
  EXPECT_FALSE(runner->isInvoking("Other"));
  world.step(0.1);
  world.step(0.1);
  EXPECT_EQ(calls, 0);
  world.step(0.1);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(runner->isInvoking());
  world.step(1.0);
  EXPECT_EQ(calls, 1);
}

TEST_F(RoutineTest, InvokeRepeatingCatchesUpAndCancelStopsByName) {
  int a = 0;
  int b = 0;
  // A repeating call that falls due several times within one frame is made once for each time, and
  // a due time exactly at the frame's end counts.
  runner->invokeRepeating("A", 0.0f, 0.1f, [&] { ++a; });
  runner->invokeRepeating("B", 0.05f, 0.1f, [&] { ++b; });
  world.step(0.1);  // A at 0, 0.1; B at 0.05
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
  world.step(0.3);  // A at 0.2, 0.3, 0.4; B at 0.15 .. 0.35
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 4);
  runner->cancelInvoke("A");
  EXPECT_FALSE(runner->isInvoking("A"));
  EXPECT_TRUE(runner->isInvoking("B"));
  // B was next due at 0.45, so it gains one call in the frame that ends at 0.5, while the
  // cancelled A stays at 5.
  world.step(0.1);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 5);
  runner->cancelInvoke();
  world.step(0.1);
  EXPECT_EQ(b, 5);
}

TEST_F(RoutineTest, InvokesGoOnWhileDisabledAndEndWithTheComponent) {
  int calls = 0;
  runner->invokeRepeating("Tick", 0.1f, 0.1f, [&] { ++calls; });
  // Unlike a routine, a pending call survives disabling and stops when the component is destroyed.
  runner->setEnabled(false);
  world.step(0.1);
  EXPECT_EQ(calls, 1);
  world.destroy(runner);
  world.step(0.1);  // the destroy lands after this frame's call
  world.step(0.1);
  EXPECT_EQ(calls, 2);
}

TEST_F(RoutineTest, ZeroDelayInvokeMadeInsideACallRunsNextFrame) {
  int calls = 0;
  // The function captures itself by reference, so it has to stay in scope while calls are pending.
  // A call added during the pass waits for the next frame; if it ran in the same one, this chain
  // would never let the step end.
  std::function<void()> again = [&] {
    ++calls;
    runner->invoke("Again", 0.0f, again);
  };
  runner->invoke("Again", 0.0f, again);
  world.step(0.1);
  EXPECT_EQ(calls, 1);
  world.step(0.1);
  EXPECT_EQ(calls, 2);
}

// A rate of zero or below would never move the due time forward, and NaN or infinity gives no
// usable next time. The call is refused with an error and nothing stays scheduled.
TEST_F(RoutineTest, RepeatingWithoutAPositiveFiniteRateIsRefused) {
  for (const float rate : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(rate);
    LogCapture capture;
    runner->invokeRepeating("Bad", 0.0f, rate, [] {});
    EXPECT_FALSE(runner->isInvoking("Bad"));
    EXPECT_TRUE(capture.contains(LogLevel::Error, "needs a rate above 0"));
  }
}

TEST_F(RoutineTest, CatchUpOfATinyRateIsBoundedPerFrame) {
  struct Case {
    const char* name;
    float rate;
    double frame;
    int callsPerFrame;
  };
  // At most 256 calls are made per frame. A rate of 1e-4 would ask for 1000 in 0.1 s and is cut to
  // 256; a rate of 0.02 asks for 5, or 6 in the first frame, where the call at delay zero is
  // added.
  const Case cases[] = {
      // Adding the rate to a due time near 10 s no longer moves it.
      {"rate below the due time's precision", 1e-20f, 0.1, 256},
      {"many periods in one frame", 1e-4f, 0.1, 256},
      {"few periods in one frame", 0.02f, 0.1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage stage;
    stage.world.step(10.0);  // game time advances by at most a third of a second a frame
    int calls = 0;
    stage.runner->invokeRepeating("Fast", 0.0f, c.rate, [&] { ++calls; });
    for (int frame = 0; frame < 3; ++frame) {
      calls = 0;
      stage.world.step(c.frame);
      EXPECT_LE(calls, c.callsPerFrame);
      // One call fewer is allowed, since the first frame holds an extra call that the later ones
      // do not.
      EXPECT_GE(calls, c.callsPerFrame - 1);
    }
    // Reaching the limit does not cancel the call; it goes on in later frames.
    EXPECT_TRUE(stage.runner->isInvoking("Fast"));
  }
}

}  // namespace
}  // namespace zorn::engine
