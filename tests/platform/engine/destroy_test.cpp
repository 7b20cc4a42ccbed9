/*
 * Checks when destroyed objects and components really go away and which hooks run on the way. A
 * normal destroy only marks its target, and the removal comes at the end of a later step, while
 * destroyImmediate removes it at once. Recorder components write their hook calls to a journal of
 * the world, and taking the journal empties it, so tests can drop the setup lines before the part
 * they check.
 */
#include <gtest/gtest.h>

#include "platform/engine/world.h"
#include "tests/platform/engine/journal.h"

namespace zorn::engine {
namespace {

using testing::addRecorder;
using testing::takeJournal;
using Lines = std::vector<std::string>;

TEST(Destroy, IsDeferredToTheEndOfTheFrameAndTakesTheChildren) {
  World world;
  Ref<GameObject> parent = world.createObject("parent");
  Ref<GameObject> child = world.createObject("child", parent);
  Ref<testing::Recorder> childRecorder = addRecorder(*child, "c");
  world.step(0.02);

  // Only the parent is named; the child and its recorder go with it.
  world.destroy(parent);
  EXPECT_TRUE(parent) << "still there until the frame ends";
  EXPECT_TRUE(parent->isDestroying());
  world.step(0.02);
  EXPECT_FALSE(parent);
  EXPECT_TRUE(child == nullptr);
  EXPECT_TRUE(childRecorder == nullptr);
  EXPECT_EQ(childRecorder.get(), nullptr);
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST(Destroy, DestroyFromAnUpdateRunsAfterTheLatePass) {
  struct SelfDestruct : Component {
    // Destroys its own object in the middle of the update pass, yet the recorder beside it must
    // still get its lateUpdate.
    void update() override { world().destroy(gameObject().ref()); }
  };
  World world;
  Ref<GameObject> object = world.createObject("a");
  object->addComponent<SelfDestruct>();
  addRecorder(*object, "a");
  world.step(0.02);
  const Lines lines = takeJournal(world);
  // Guards the index below, since size() - 3 would wrap around on a shorter list.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "a:lateUpdate");
  EXPECT_EQ(lines[lines.size() - 2], "a:onDisable");
  EXPECT_EQ(lines.back(), "a:onDestroy");
  EXPECT_FALSE(object);
}

TEST(Destroy, DelayedDestroyWaitsForScaledGameTime) {
  struct Case {
    float delay;
    double frame;
    int framesAlive;
  };
  // With a delay of 0.1 s and frames of 0.02 s the fifth frame reaches the delay, so the object is
  // seen alive after four. A delay of zero still waits for the end of the first step.
  const Case cases[] = {{0.1f, 0.02, 4}, {0.1f, 0.05, 1}, {1.0f, 0.25, 3}, {0.0f, 0.02, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.delay) + " s at frames of " +
                 ::testing::PrintToString(c.frame));
    World world;
    Ref<GameObject> object = world.createObject("a");
    world.destroy(object, c.delay);
    int alive = 0;
    // The limit of 100 frames ends the loop if the object never dies.
    for (int frame = 0; frame < 100 && object; ++frame) {
      world.step(c.frame);
      if (object) ++alive;
    }
    EXPECT_EQ(alive, c.framesAlive);
  }
}

TEST(Destroy, StaleHandleStaysNoneWhenItsSlotIsReused) {
  World world;
  Ref<GameObject> first = world.createObject("first");
  world.destroyImmediate(first);
  Ref<GameObject> second = world.createObject("second");
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  // The old handle must not match the newcomer, even if that took over its slot.
  EXPECT_FALSE(first == second);
  EXPECT_EQ(second->name(), "second");
}

TEST(Destroy, DestroyingAComponentLeavesTheObject) {
  World world;
  Ref<GameObject> object = world.createObject("a");
  Ref<testing::Recorder> recorder = addRecorder(*object, "a");
  world.step(0.02);
  takeJournal(world);
  world.destroy(recorder);
  world.step(0.02);
  // The marked component still gets its full frame before it is disabled and destroyed.
  EXPECT_EQ(takeJournal(world),
            (Lines{"a:fixedUpdate", "a:update", "a:lateUpdate", "a:onDisable", "a:onDestroy"}));
  EXPECT_FALSE(recorder);
  EXPECT_TRUE(object);
  EXPECT_EQ(object->componentCount(), 0u);
  EXPECT_FALSE(object->getComponent<testing::Recorder>());
}

TEST(Destroy, OnDestroyRunsOnlyForComponentsThatWereAwoken) {
  World world;
  Ref<GameObject> object = world.createObject("a");
  // Inactive before the recorder is added, so awake never runs and no onDestroy may follow.
  object->setActive(false);
  addRecorder(*object, "a");
  world.destroy(object);
  world.step(0.02);
  EXPECT_TRUE(takeJournal(world).empty());
  EXPECT_FALSE(object);
}

TEST(Destroy, ADyingObjectCannotBeReactivatedByItsHooks) {
  // Tries to come back to life from its own onDisable, through the object and through the
  // component.
  struct Stubborn : testing::Recorder {
    Stubborn() : Recorder("s") {}
    void onDisable() override {
      Recorder::onDisable();
      gameObject().setActive(false);
      gameObject().setActive(true);
      setEnabled(false);
      setEnabled(true);
    }
  };
  World world;
  Ref<GameObject> object = world.createObject("a");
  object->addComponent<Stubborn>();
  world.destroyImmediate(object);
  // Each hook appears once, so neither attempt caused another enable or disable.
  EXPECT_EQ(takeJournal(world), (Lines{"s:awake", "s:onEnable", "s:onDisable", "s:onDestroy"}));
  EXPECT_FALSE(object);
}

TEST(Destroy, HooksThatSpawnWhileDyingDoNotLeakObjects) {
  struct Spawns : Component {
    // The new object is a child of the dying one and must be removed along with it.
    void onDestroy() override { world().createObject("debris", gameObject().ref()); }
  };
  World world;
  Ref<GameObject> object = world.createObject("a");
  object->addComponent<Spawns>();
  world.destroy(object);
  world.step(0.02);
  EXPECT_FALSE(object);
  EXPECT_FALSE(world.find("debris"));
  EXPECT_EQ(world.objectCount(), 0u);
}

}  // namespace
}  // namespace zorn::engine
