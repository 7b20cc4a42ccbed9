/*
 * Pins down when a World calls the hooks of its components and in what order. Recorders write each
 * hook as "label:hook" to a journal held by the world, and takeJournal() returns those lines and
 * empties the journal, so each comparison covers only what happened since the last one. Enabling
 * and activating call their hooks at once, ticks come from step(), and a destroyed object still
 * runs through the step that follows before it goes. Small component types written for one test
 * cover cases that a recorder cannot, such as a hook that throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "tests/platform/engine/journal.h"

namespace zorn::engine {
namespace {

using testing::addRecorder;
using testing::takeJournal;
using Lines = std::vector<std::string>;

TEST(Lifecycle, HooksRunInEngineOrderOverAFrameAndADestroy) {
  World world;
  Ref<GameObject> object = world.createObject("a");
  addRecorder(*object, "a");
  EXPECT_EQ(takeJournal(world), (Lines{"a:awake", "a:onEnable"}));

  world.step(0.02);
  // start comes before the fixed pass as well, so fixedUpdate can count on it having run. One step
  // of 0.02 s gives one fixedUpdate.
  EXPECT_EQ(takeJournal(world), (Lines{"a:start", "a:fixedUpdate", "a:update", "a:lateUpdate"}));

  world.destroy(object);
  world.step(0.02);
  EXPECT_EQ(takeJournal(world),
            (Lines{"a:fixedUpdate", "a:update", "a:lateUpdate", "a:onDisable", "a:onDestroy"}));
  // A Ref to a destroyed object compares equal to null, so a kept Ref can be tested before use.
  EXPECT_TRUE(object == nullptr);
}

TEST(Lifecycle, ComponentAddedMidFrameStartsBeforeItsFirstTick) {
  struct Spawner : Component {
    void update() override {
      // Without the flag each frame would add another recorder, and the second journal would hold
      // awake and start lines again.
      if (spawned) return;
      spawned = true;
      testing::addRecorder(gameObject(), "late");
    }
    bool spawned = false;
  };
  World world;
  Ref<GameObject> object = world.createObject("a");
  object->addComponent<Spawner>();
  world.step(0.02);
  // Added in update: awake and onEnable at once, start before its late tick.
  EXPECT_EQ(takeJournal(world),
            (Lines{"late:awake", "late:onEnable", "late:start", "late:lateUpdate"}));
  // The new component missed fixedUpdate and update in its first frame, and from here on it takes
  // part in all three passes.
  world.step(0.02);
  EXPECT_EQ(takeJournal(world), (Lines{"late:fixedUpdate", "late:update", "late:lateUpdate"}));
}

TEST(Lifecycle, InactiveObjectDefersAwakeUntilFirstActivated) {
  World world;
  Ref<GameObject> object = world.createObject("a");
  object->setActive(false);
  addRecorder(*object, "a");
  world.step(0.02);
  // awake is held back too, not only the ticks, so a component on an inactive object may not have
  // set itself up yet.
  EXPECT_TRUE(takeJournal(world).empty());

  object->setActive(true);
  EXPECT_EQ(takeJournal(world), (Lines{"a:awake", "a:onEnable"}));
  world.step(0.02);
  EXPECT_EQ(takeJournal(world).front(), "a:start");
}

TEST(Lifecycle, DeactivatingAParentDisablesTheComponentsOfTheWholeTree) {
  World world;
  Ref<GameObject> parent = world.createObject("parent");
  Ref<GameObject> child = world.createObject("child", parent);
  addRecorder(*parent, "p");
  Ref<testing::Recorder> childRecorder = addRecorder(*child, "c");
  world.step(0.02);
  // The result is dropped on purpose: this clears the awake and start lines so that the next list
  // shows only what setActive() did.
  takeJournal(world);

  parent->setActive(false);
  EXPECT_EQ(takeJournal(world), (Lines{"p:onDisable", "c:onDisable"}));
  // The child's own flag is untouched by the parent. Only activeInHierarchy(), which also depends
  // on the parents, turns false, and this lets the child come back when the parent does.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_FALSE(childRecorder->isActiveAndEnabled());
  world.step(0.02);
  EXPECT_TRUE(takeJournal(world).empty());

  parent->setActive(true);
  EXPECT_EQ(takeJournal(world), (Lines{"p:onEnable", "c:onEnable"}));
  world.step(0.02);  // start is never run twice
  EXPECT_EQ(takeJournal(world), (Lines{"p:fixedUpdate", "c:fixedUpdate", "p:update", "c:update",
                                       "p:lateUpdate", "c:lateUpdate"}));
}

TEST(Lifecycle, ChildOfInactiveParentStaysInactiveWhenItselfActivated) {
  World world;
  Ref<GameObject> parent = world.createObject("parent");
  parent->setActive(false);
  Ref<GameObject> child = world.createObject("child", parent);
  addRecorder(*child, "c");
  child->setActive(false);
  // Switching the child's own flag off and on does not count as activation while its parent is
  // inactive, so not even awake runs.
  child->setActive(true);
  EXPECT_TRUE(takeJournal(world).empty());
  // Moving it out from under the inactive parent wakes it.
  child->transform().setParent(nullptr);
  EXPECT_EQ(takeJournal(world), (Lines{"c:awake", "c:onEnable"}));
}

TEST(Lifecycle, EnabledFlagPairsEnableAndDisableAndSkipsTicks) {
  World world;
  Ref<GameObject> object = world.createObject("a");
  Ref<testing::Recorder> recorder = addRecorder(*object, "a");
  recorder->setEnabled(false);
  recorder->setEnabled(false);
  world.step(0.02);
  // The second equal call adds nothing, so each onEnable is matched by one onDisable. start is
  // missing because the component was disabled before its first step.
  EXPECT_EQ(takeJournal(world), (Lines{"a:awake", "a:onEnable", "a:onDisable"}));

  recorder->setEnabled(true);
  recorder->setEnabled(true);
  world.step(0.02);
  EXPECT_EQ(takeJournal(world),
            (Lines{"a:onEnable", "a:start", "a:fixedUpdate", "a:update", "a:lateUpdate"}));
}

TEST(Lifecycle, ComponentAddedDisabledIsAwokenButNotEnabledOrStarted) {
  struct StartsDisabled : testing::Recorder {
    StartsDisabled() : Recorder("d") {}
    void awake() override {
      Recorder::awake();
      // This runs between awake and onEnable, so onEnable is skipped, and with it the onDisable
      // that would pair with it.
      setEnabled(false);
    }
  };
  World world;
  Ref<GameObject> object = world.createObject("a");
  object->addComponent<StartsDisabled>();
  world.step(0.02);
  EXPECT_EQ(takeJournal(world), (Lines{"d:awake"}));
}

struct OnlyFixed : Component {
  void fixedUpdate() override { ++fixedTicks; }
  int fixedTicks = 0;
};
// Inherits its override instead of declaring one, and must still count as a class with
// fixedUpdate.
struct Derived : OnlyFixed {};
struct Plain : Component {};
// Its base has no update, so the flag must be worked out for the class itself and not taken over
// from the base.
struct UpdatesLate : Plain {
  void update() override {}
};

TEST(Lifecycle, PassesVisitOnlyClassesThatOverrideTheirHook) {
  struct Case {
    const ComponentType& type;
    bool update;
    bool fixed;
    bool late;
  };
  const Case cases[] = {
      {componentTypeOf<OnlyFixed>(), false, true, false},
      {componentTypeOf<Derived>(), false, true, false},
      {componentTypeOf<Plain>(), false, false, false},
      {componentTypeOf<UpdatesLate>(), true, false, false},
      {componentTypeOf<testing::Recorder>(), true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.name);
    EXPECT_EQ(c.type.hasUpdate, c.update);
    EXPECT_EQ(c.type.hasFixedUpdate, c.fixed);
    EXPECT_EQ(c.type.hasLateUpdate, c.late);
  }
  World world;
  Ref<Derived> derived = world.createObject("a")->addComponent<Derived>();
  world.step(0.1);
  // 0.1 s at 0.02 s per fixed step makes five ticks, so the inherited override is really called
  // and not just flagged.
  EXPECT_EQ(derived->fixedTicks, 5);
}

TEST(Lifecycle, ThrowingHookIsLoggedAndTheFrameGoesOn) {
  struct Throws : Component {
    void update() override { throw std::runtime_error("boom"); }
  };
  LogCapture capture;
  World world;
  Ref<GameObject> object = world.createObject("bad");
  object->addComponent<Throws>();
  // Added after the throwing component on the same object, so its update line shows that the pass
  // went on beyond the exception.
  addRecorder(*object, "after");
  world.step(0.02);
  EXPECT_TRUE(capture.contains(LogLevel::Error, "failed: boom"));
  const Lines lines = takeJournal(world);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "after:update"), lines.end());
}

// A world local that reports its own end. It does not own out, which must outlive the world; a
// null out means no report.
struct Sink {
  std::vector<std::string>* out = nullptr;
  ~Sink() {
    if (out != nullptr) out->push_back("sink gone");
  }
};

TEST(Lifecycle, WorldTeardownEndsLiveComponentsWhileLocalsStillExist) {
  struct Farewell : Component {
    void onDisable() override { world().local<Sink>().out->push_back("disable"); }
    void onDestroy() override { world().local<Sink>().out->push_back("destroy"); }
  };
  // Declared outside the block because a journal kept in the world would be gone by the time the
  // order can be checked.
  std::vector<std::string> seen;
  {
    World world;
    auto sink = std::make_unique<Sink>();
    sink->out = &seen;
    world.setLocal(std::move(sink));
    world.createObject("a")->addComponent<Farewell>();
    world.step(0.02);
  }
  EXPECT_EQ(seen, (Lines{"disable", "destroy", "sink gone"}));
}

}  // namespace
}  // namespace zorn::engine
