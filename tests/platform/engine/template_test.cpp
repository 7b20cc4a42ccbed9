/*
 * Checks copying of object trees from templates and from live objects. The fixture builds a
 * template called Rifle with a Gun on the root and a disabled recorder on a child, then points the
 * Gun's handles both into the tree and out of it. Tests instantiate it and compare the copy with
 * the original: field values, handles, hooks and placement. The later tests build their own worlds
 * to cover templates made by a function, unknown names and cloning a live object.
 */
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "tests/platform/engine/journal.h"

namespace zorn::engine {
namespace {

using Lines = std::vector<std::string>;

// Holds one field of each kind that copying has to treat properly: plain values, a container,
// handles to an object and a component inside the tree, and a handle to an object outside it.
struct Gun : Component {
  int damage = 10;
  float fireRate = 0.1f;
  std::vector<std::string> modes{"auto"};
  Ref<GameObject> muzzle;
  Ref<Component> sibling;
  Ref<GameObject> outside;
  // The count is copied along with the other fields. The template stays at 0, so a value of 1 on a
  // copy means exactly one awake on that copy.
  int awakes = 0;
  void awake() override { ++awakes; }
};
// The unique_ptr deletes the implicit copy constructor, which makes the whole component
// uncopyable.
struct Holder : Component {
  std::unique_ptr<int> owned = std::make_unique<int>(1);  // not copyable
};

// The initialisers run in declaration order and use one another, so world must stay first and root
// must come before muzzle and gun. Creating muzzle under root is what makes it part of the
// template.
struct TemplateTest : ::testing::Test {
  World world;
  Ref<GameObject> shared = world.createObject("shared");
  Ref<GameObject> root = world.createTemplate("Rifle");
  Ref<GameObject> muzzle = world.createObject("Muzzle", root);
  Ref<Gun> gun = root->addComponent<Gun>();
  Ref<testing::Recorder> recorder = muzzle->addComponent<testing::Recorder>("muzzle");

  void SetUp() override {
    root->setTag("Weapon");
    root->setLayer(8);
    muzzle->transform().setLocalPosition({0, 0, 1});
    // These values differ from the defaults in Gun, so a copy that was merely default-constructed
    // would show 10 and a single mode instead of 42 and two.
    gun->damage = 42;
    gun->modes.push_back("burst");
    gun->muzzle = muzzle;
    gun->sibling = recorder;
    gun->outside = shared;
    // A disabled recorder shows that the flag is copied: the instance then logs awake but no
    // onEnable.
    recorder->setEnabled(false);
  }
};

TEST_F(TemplateTest, TemplateObjectsAreOutOfTheSceneAndGetNoHooks) {
  EXPECT_FALSE(root->isLive());
  EXPECT_FALSE(root->activeInHierarchy());
  EXPECT_EQ(gun->awakes, 0);
  EXPECT_FALSE(world.find("Rifle"));
  // Passing true widens the search, and even then the template's Gun must not turn up.
  EXPECT_FALSE(world.findObjectOfType<Gun>(true));
  EXPECT_TRUE(testing::takeJournal(world).empty());
  // Its parts can still be looked up and tuned.
  EXPECT_EQ(root->getComponentInChildren<testing::Recorder>(), recorder);
}

TEST_F(TemplateTest, TimersAreRefusedOnTemplatesButNotOnInstancesBeingPrepared) {
  LogCapture capture;
  int calls = 0;
  gun->invoke("Fire", 0.0f, [&] { ++calls; });
  EXPECT_TRUE(capture.contains(LogLevel::Warning, "is a template"));
  EXPECT_TRUE(root->isTemplate());
  EXPECT_TRUE(muzzle->isTemplate());
  // The last argument is a callback that runs on the new copy before its hooks. By then the copy
  // no longer counts as a template, so the timer is accepted.
  world.instantiate("Rifle", {0, 0, 0}, quat::identity, {}, [&](GameObject& made) {
    EXPECT_FALSE(made.isTemplate());
    made.getComponent<Gun>()->invoke("Fire", 0.0f, [&] { ++calls; });
  });
  world.step(0.02);
  // Both timers share one counter, so a result of 1 proves that the template's timer was dropped
  // and the instance's fired.
  EXPECT_EQ(calls, 1);
}

TEST_F(TemplateTest, InstanceCopiesFieldsChildrenAndFlagsWithFreshIdentity) {
  Ref<GameObject> copy = world.instantiate("Rifle", {1, 2, 3}, quat::euler(0, 90, 0));
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, root);
  EXPECT_TRUE(copy->isLive());
  EXPECT_EQ(copy->name(), "Rifle");
  EXPECT_EQ(copy->tag(), "Weapon");
  EXPECT_EQ(copy->layer(), 8);
  Ref<Gun> copiedGun = copy->getComponent<Gun>();
  ASSERT_TRUE(copiedGun);
  EXPECT_NE(copiedGun, gun);
  EXPECT_EQ(copiedGun->damage, 42);
  EXPECT_EQ(copiedGun->modes, (Lines{"auto", "burst"}));
  EXPECT_EQ(copiedGun->awakes, 1);
  EXPECT_EQ(gun->awakes, 0);

  Transform* copiedMuzzle = copy->transform().find("Muzzle");
  ASSERT_NE(copiedMuzzle, nullptr);
  // The muzzle sits at local {0, 0, 1}. A yaw of 90 degrees turns that into {1, 0, 0}, and adding
  // the root's {1, 2, 3} gives {2, 2, 3}.
  EXPECT_NEAR(distance(copiedMuzzle->position(), Vector3{2, 2, 3}), 0.0f, 1e-5f);
  Ref<testing::Recorder> copiedRecorder =
      copiedMuzzle->gameObject().getComponent<testing::Recorder>();
  ASSERT_TRUE(copiedRecorder);
  EXPECT_FALSE(copiedRecorder->enabled());
  EXPECT_EQ(testing::takeJournal(world), (Lines{"muzzle:awake"}));
}

// A handle whose target lies in the copied tree is redirected to the matching copy, while one that
// points elsewhere keeps its target. Without this a copied gun would refer to the template's
// muzzle.
TEST_F(TemplateTest, HandlesIntoTheTreeLandOnTheCopyAndOthersStay) {
  Ref<GameObject> copy = world.instantiate("Rifle");
  Ref<Gun> copiedGun = copy->getComponent<Gun>();
  EXPECT_EQ(copiedGun->muzzle.get(), &copy->transform().child(0).gameObject());
  EXPECT_EQ(copiedGun->sibling, copy->getComponentInChildren<testing::Recorder>(true));
  EXPECT_EQ(copiedGun->outside, shared);
  // The template itself is untouched.
  EXPECT_EQ(gun->muzzle, muzzle);
}

TEST_F(TemplateTest, InstancesAreIndependentAndTheTemplateStaysUsable) {
  Ref<GameObject> first = world.instantiate("Rifle");
  first->getComponent<Gun>()->damage = 1;
  world.destroy(first);
  // The step lets the destruction take effect before the count below, which then finds the second
  // copy alone.
  world.step(0.02);
  Ref<GameObject> second = world.instantiate("Rifle");
  EXPECT_EQ(second->getComponent<Gun>()->damage, 42);
  EXPECT_EQ(world.findObjectsOfType<Gun>().size(), 1u);
}

// The position given to instantiate is in world space even with a parent: {0, 1, 5} minus the
// hand's {0, 1, 0} leaves a local {0, 0, 5}.
TEST_F(TemplateTest, InstanceUnderAParentKeepsItsLocalPose) {
  Ref<GameObject> hand = world.createObject("Hand");
  hand->transform().setPosition({0, 1, 0});
  Ref<GameObject> copy = world.instantiate("Rifle", {0, 1, 5}, quat::identity, hand);
  EXPECT_EQ(copy->transform().parent(), &hand->transform());
  EXPECT_NEAR(distance(copy->transform().localPosition(), Vector3{0, 0, 5}), 0.0f, 1e-5f);
}

TEST_F(TemplateTest, PrepareSeesThePlacedCopyBeforeAnyHook) {
  // Starting at -1 tells a callback that was not run apart from one that saw 0 awakes.
  int awakesSeen = -1;
  Vector3 placedAt{0.0f};
  Ref<GameObject> copy =
      world.instantiate("Rifle", {4, 0, 0}, quat::identity, {}, [&](GameObject& made) {
        awakesSeen = made.getComponent<Gun>()->awakes;
        placedAt = made.transform().position();
        made.getComponent<Gun>()->damage = 99;
      });
  EXPECT_EQ(awakesSeen, 0);
  EXPECT_FLOAT_EQ(placedAt.x, 4.0f);
  EXPECT_EQ(copy->getComponent<Gun>()->awakes, 1);
  EXPECT_EQ(copy->getComponent<Gun>()->damage, 99);
}

// One component that cannot be copied does not stop the instantiation; the rest of the tree still
// arrives.
TEST_F(TemplateTest, UncopyableComponentIsLeftOutWithALogLine) {
  LogCapture capture;
  root->addComponent<Holder>();
  Ref<GameObject> copy = world.instantiate("Rifle");
  EXPECT_TRUE(copy->getComponent<Gun>());
  EXPECT_FALSE(copy->getComponent<Holder>());
  EXPECT_TRUE(capture.contains(LogLevel::Error, "cannot be copied"));
}

TEST_F(TemplateTest, TransientMembersStartAfreshInEachCopy) {
  struct Cached : Component {
    int setting = 0;
    // The wrapper lets the component be copied although it holds a unique_ptr: the copy gets an
    // empty cache, while setting is copied as usual.
    Transient<std::unique_ptr<int>> cache;
  };
  Ref<Cached> original = root->addComponent<Cached>();
  original->setting = 5;
  *original->cache = std::make_unique<int>(9);
  Ref<Cached> copy = world.instantiate("Rifle")->getComponent<Cached>();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->setting, 5);
  EXPECT_EQ(copy->cache->get(), nullptr);
  EXPECT_EQ(**original->cache, 9);
}

// Registering does not run the builder; it runs once per instance, so two instances give built ==
// 2. Finds is added before its child exists, yet awake sees the child, because hooks wait until
// the builder has returned.
TEST(Templates, FactoryTemplateBuildsEachInstanceAndAwakesItWhole) {
  struct Finds : Component {
    bool sawChild = false;
    void awake() override { sawChild = transform().find("Child") != nullptr; }
  };
  World world;
  int built = 0;
  world.registerTemplate("Bot", [&built](GameObject& root) {
    ++built;
    root.addComponent<Finds>();
    root.world().createObject("Child", root.ref());
  });
  Ref<GameObject> a = world.instantiate("Bot");
  Ref<GameObject> b = world.instantiate("Bot", {5, 0, 0}, quat::identity);
  EXPECT_EQ(built, 2);
  EXPECT_TRUE(a->getComponent<Finds>()->sawChild);
  EXPECT_FLOAT_EQ(b->transform().position().x, 5.0f);
  EXPECT_TRUE(world.hasTemplate("Bot"));
  // A template made by a function has no stored object tree, so there is no root to hand out even
  // though the name is known.
  EXPECT_FALSE(world.templateRoot("Bot"));
}

TEST(Templates, UnknownTemplateIsLoggedAndGivesNone) {
  LogCapture capture;
  World world;
  EXPECT_FALSE(world.instantiate("Nope"));
  EXPECT_TRUE(capture.contains(LogLevel::Error, "Template not found: Nope"));
}

// The copy is not put under the original's parent but keeps the world position: 10 from the parent
// plus 1 local gives 11.
TEST(Templates, CloningALiveObjectCopiesItWhereItStands) {
  World world;
  Ref<GameObject> parent = world.createObject("parent");
  parent->transform().setPosition({10, 0, 0});
  Ref<GameObject> original = world.createObject("thing", parent);
  original->transform().setLocalPosition({1, 0, 0});
  original->addComponent<Gun>()->damage = 7;
  Ref<GameObject> copy = world.instantiate(original);
  EXPECT_EQ(copy->transform().parent(), nullptr);
  EXPECT_NEAR(copy->transform().position().x, 11.0f, 1e-5f);
  EXPECT_EQ(copy->getComponent<Gun>()->damage, 7);
}

}  // namespace
}  // namespace zorn::engine
