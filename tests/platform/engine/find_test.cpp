/*
 * Checks how components and objects are looked up: on one object, down through children, up
 * through parents and across the world. Most tests share one small tree that mixes an inactive
 * object, a disabled component, a derived component and a repeated tag. The same lookup is often
 * made with and without the inactive objects, and the difference in the counts shows what was
 * skipped.
 */
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::engine {
namespace {

struct Health : Component {};
// Derives from Health, so a lookup by the base class has a derived component to find.
struct BotHealth : Health {};
struct Marker : Component {};
// Interfaces that sit after Component in the layout, so a found one lies at
// an offset from the component's own address.
struct Hearing {
  virtual ~Hearing() = default;
  int heard = 0;
};
struct Seeing {
  virtual ~Seeing() = default;
  int seen = 0;
};
// With two interfaces, Hearing and Seeing lie at different offsets, so mixing them up gives a
// wrong address and not a lucky match.
struct Sentry : Component, Hearing, Seeing {};

// root
//   body (Health)        tag Player
//     arm (inactive, Marker)
//       hand (BotHealth)
//   legs (Marker, disabled)
struct FindTest : ::testing::Test {
  World world;
  // The order of these members matters: a parent has to exist before it is passed to its child,
  // and objects before their components.
  Ref<GameObject> root = world.createObject("root");
  Ref<GameObject> body = world.createObject("body", root);
  Ref<GameObject> arm = world.createObject("arm", body);
  Ref<GameObject> hand = world.createObject("hand", arm);
  Ref<GameObject> legs = world.createObject("legs", root);
  Ref<Health> bodyHealth = body->addComponent<Health>();
  Ref<Marker> armMarker = arm->addComponent<Marker>();
  Ref<BotHealth> handHealth = hand->addComponent<BotHealth>();
  Ref<Marker> legsMarker = legs->addComponent<Marker>();

  void SetUp() override {
    body->setTag("Player");
    // The hand shares the body's tag but sits under the inactive arm, so a search by tag should
    // give the body alone.
    hand->setTag("Player");
    // This takes the hand out of the active tree too, though the hand itself is never switched
    // off.
    arm->setActive(false);
    legsMarker->setEnabled(false);
  }
};

TEST_F(FindTest, ComponentLookupsOnTheObjectMatchBaseClasses) {
  EXPECT_EQ(hand->getComponent<Health>(), handHealth);
  EXPECT_EQ(hand->getComponent<BotHealth>(), handHealth);
  EXPECT_FALSE(body->getComponent<BotHealth>());
  EXPECT_EQ(legs->getComponent<Marker>(), legsMarker) << "disabled components are found";
  EXPECT_EQ(bodyHealth->getComponent<Health>(), bodyHealth);
}

TEST_F(FindTest, InterfaceLookupsStayRightWhenAskedAgain) {
  Ref<GameObject> post = world.createObject("post");
  Ref<Sentry> sentry = post->addComponent<Sentry>();
  Sentry* raw = sentry.get();
  // The first answer per class pair is remembered: later ones must agree
  // with it, hits and misses alike, on another object of the same class too.
  for (int round = 0; round < 3; ++round) {
    // The cast moves the pointer to the Seeing part inside the Sentry, which is the address the
    // lookup must return.
    EXPECT_EQ(post->findInterface<Seeing>(), static_cast<Seeing*>(raw));
    EXPECT_EQ(post->findInterface<Hearing>(), static_cast<Hearing*>(raw));
    EXPECT_EQ(world.findInterface<Seeing>(), static_cast<Seeing*>(raw));
    EXPECT_EQ(post->getComponent<Sentry>(), sentry);
    EXPECT_FALSE(post->getComponent<Health>());
    EXPECT_EQ(body->findInterface<Seeing>(), nullptr);
  }
  Ref<Sentry> second = world.createObject("tower")->addComponent<Sentry>();
  std::vector<Seeing*> seen;
  // The world gives the Sentry on the post, made first. One visit is expected, since the walk
  // stays on that object and does not reach the tower.
  world.findObjectOfType<Sentry>()->gameObject().forEachComponent<Seeing>(
      [&](Seeing& part) { seen.push_back(&part); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], static_cast<Seeing*>(raw));
  EXPECT_EQ(world.findObjectsOfType<Sentry>().size(), 2u);
  // What is remembered for the class must be applied to this object's own address, not lead back
  // to the first Sentry.
  EXPECT_EQ(second->gameObject().findInterface<Seeing>(), static_cast<Seeing*>(second.get()));
}

TEST_F(FindTest, InChildrenSkipsInactiveObjectsUnlessAsked) {
  EXPECT_EQ(root->getComponentInChildren<Health>(), bodyHealth);
  EXPECT_FALSE(root->getComponentInChildren<BotHealth>());
  EXPECT_EQ(root->getComponentInChildren<BotHealth>(true), handHealth);
  EXPECT_EQ(root->getComponentsInChildren<Health>().size(), 1u);
  EXPECT_EQ(root->getComponentsInChildren<Health>(true).size(), 2u);
  // The one found is the disabled marker on the legs: a disabled component counts, while the arm's
  // marker is skipped because its object is inactive.
  EXPECT_EQ(root->getComponentsInChildren<Marker>().size(), 1u);
  EXPECT_EQ(root->getComponentsInChildren<Marker>(true).size(), 2u);
}

TEST_F(FindTest, InParentWalksUpFromTheObjectItself) {
  // The search starts at the hand itself, so its own BotHealth comes before the body's Health
  // further up.
  EXPECT_EQ(hand->getComponentInParent<Health>(true), handHealth);
  EXPECT_EQ(handHealth->getComponentInParent<Marker>(true), armMarker);
  EXPECT_FALSE(hand->getComponentInParent<Marker>()) << "arm is inactive";
  // The body is a sibling of the legs, not a parent, so its Health is out of reach.
  EXPECT_EQ(legs->getComponentInParent<Health>(), nullptr);
  EXPECT_EQ(hand->getComponentsInParent<Health>(true).size(), 2u);
}

TEST_F(FindTest, WorldFindsByTypeTagAndName) {
  EXPECT_EQ(world.findObjectOfType<Health>(), bodyHealth);
  EXPECT_FALSE(world.findObjectOfType<BotHealth>());
  EXPECT_EQ(world.findObjectOfType<BotHealth>(true), handHealth);
  EXPECT_EQ(world.findObjectsOfType<Health>().size(), 1u);
  EXPECT_EQ(world.findObjectsOfType<Health>(true).size(), 2u);
  EXPECT_EQ(world.findWithTag("Player"), body);
  EXPECT_TRUE(bodyHealth->compareTag("Player"));
  EXPECT_FALSE(armMarker->compareTag("Player"));
  EXPECT_EQ(world.findGameObjectsWithTag("Player").size(), 1u);
  EXPECT_FALSE(world.findWithTag("Enemy"));
  EXPECT_EQ(world.find("legs"), legs);
  EXPECT_FALSE(world.find("hand")) << "inactive objects are not found by name";
  EXPECT_EQ(world.find("root/body"), body);
  // The path is right, but the arm at its end is inactive.
  EXPECT_FALSE(world.find("root/body/arm"));
  EXPECT_FALSE(world.find("body/arm"));
}

TEST_F(FindTest, DestroyedObjectsAreNotFound) {
  world.destroy(body);
  world.step(0.02);
  // Destroying the body takes the arm and hand with it: even a search that includes inactive
  // objects finds no Health, and the root keeps just the legs.
  EXPECT_FALSE(world.findObjectOfType<Health>(true));
  EXPECT_FALSE(world.findWithTag("Player"));
  EXPECT_EQ(root->transform().childCount(), 1u);
}

TEST_F(FindTest, LayersAreCheckedAndNamed) {
  world.setLayerName(9, "Bot");
  EXPECT_EQ(world.layerFromName("Bot"), 9);
  EXPECT_EQ(world.layerFromName("Default"), 0);
  EXPECT_EQ(world.layerFromName("Nope"), -1);
  EXPECT_EQ(world.layerName(9), "Bot");
  LogCapture capture;
  body->setLayer(9);
  // 32 and -1 are both refused: each logs one error and leaves the layer at 9.
  body->setLayer(32);
  body->setLayer(-1);
  EXPECT_EQ(body->layer(), 9);
  EXPECT_EQ(capture.count(LogLevel::Error), 2u);
}

}  // namespace
}  // namespace zorn::engine
