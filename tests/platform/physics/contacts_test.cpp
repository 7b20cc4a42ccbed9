/*
 * Steps a PhysicsWorld and checks which enter, stay and exit reports reach a recording listener,
 * and with what contents. The fixture registers its listener before each test; tests then add
 * colliders with distinct owners, give some of them bodies, step, and count the entries seen from
 * each side. One event between two colliders gives one report per side, so most checks are made
 * for both handles. The later tests cover what keeps a pair from touching and what happens when
 * colliders vanish, even from within a report.
 */
#include "platform/engine/log.h"
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_test_util.h"

#include <gtest/gtest.h>

namespace zorn::physics {
namespace {

using namespace testing;

constexpr float kContactStep = 0.02f;

class ContactScene : public ::testing::Test {
 protected:
  void SetUp() override { world.setContactListener(&listener); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.step(kContactStep);
  }
  // The owner argument replaces whatever the description held, so small numbers can identify the
  // sides in the reports.
  ColliderHandle add(ColliderDesc desc, OwnerId owner) {
    desc.owner = owner;
    return world.addCollider(desc);
  }

  PhysicsWorld world;
  RecordingListener listener;
};

TEST_F(ContactScene, BodyFallingThroughATriggerIsReportedToBothSides) {
  const ColliderHandle zone = add(trigger(box({0, 0, 0}, {4, 1, 4}, "Zone")), 1);
  const ColliderHandle ball = add(sphere({0, 2, 0}, 0.25f, "Ball"), 2);
  world.addBody(ball, {});
  // 1.2 s of free fall. There is no floor, so the ball enters at the zone's top near y = 0.5 and
  // must also leave it through the bottom.
  steps(60);
  for (ColliderHandle side : {zone, ball}) {
    EXPECT_EQ(listener.count("trigger-enter", side), 1);
    EXPECT_GE(listener.count("trigger-stay", side), 1);
    EXPECT_EQ(listener.count("trigger-exit", side), 1);
  }
  // Each report names the other side and its owner.
  for (const auto& entry : listener.entries) {
    // Only the two colliders exist, so an entry that is not the zone's must be the ball's.
    EXPECT_EQ(entry.selfOwner, entry.self == zone ? 1u : 2u);
    EXPECT_EQ(entry.other, entry.self == zone ? ball : zone);
  }
}

TEST_F(ContactScene, StaticCollidersInsideATriggerStaySilent) {
  add(trigger(box({0, 0, 0}, {4, 4, 4}, "Zone")), 1);
  add(box({0, 0, 0}, {1, 1, 1}, "Crate"), 2);
  // Neither collider has a body or belongs to a character, so their full overlap is not reported.
  steps(3);
  EXPECT_TRUE(listener.entries.empty());
}

TEST_F(ContactScene, CharacterEnteringAndLeavingATrigger) {
  const ColliderHandle ladder = add(trigger(box({0, 1, 3}, {2, 2, 1}, "BottomTrigger")), 1);
  add(ground(), 0);
  CharacterDesc desc;
  desc.position = {0, 1.1f, 0};
  desc.owner = 9;
  const CharacterHandle player = world.addCharacter(desc);
  const ColliderHandle capsule = world.colliderOf(player);
  // 40 moves of 0.2 m carry the player to about z = 8, right through the trigger between z = 2.5
  // and 3.5. The downward 0.1 keeps it on the ground.
  for (int i = 0; i < 40; ++i) {
    world.moveCharacter(player, {0, -0.1f, 0.2f});
    world.step(kContactStep);
  }
  EXPECT_EQ(listener.count("trigger-enter", ladder), 1);
  EXPECT_EQ(listener.count("trigger-enter", capsule), 1);
  EXPECT_EQ(listener.count("trigger-exit", capsule), 1);
  EXPECT_TRUE(listener.hits.size() > 0u);  // the ground, touched every move
}

TEST_F(ContactScene, CharacterStandingOnAThinPadIsInsideIt) {
  add(ground(), 0);
  // A jump pad 5 cm thick: the capsule floats its skin (8 cm) above the floor.
  const ColliderHandle pad = add(trigger(box({0, 0.025f, 0}, {2, 0.05f, 2}, "JumpPad")), 1);
  // A control pad: it spans z = 4 to 6, out of the player's reach, so a test for overlap that is
  // too generous would show up here.
  const ColliderHandle far = add(trigger(box({0, 0.025f, 5}, {2, 0.05f, 2}, "FarPad")), 2);
  CharacterDesc desc;
  desc.position = {0, 1.3f, 0};
  const CharacterHandle player = world.addCharacter(desc);
  for (int i = 0; i < 20; ++i) {
    world.moveCharacter(player, {0, -0.1f, 0});
    world.step(kContactStep);
  }
  // Standing must come first, because only then is the gap real: the capsule bottom rests at 0.08
  // and the pad's top is at 0.05. The 3 cm between them must still count as inside.
  ASSERT_TRUE(*world.isGrounded(player));
  EXPECT_EQ(listener.count("trigger-enter", pad), 1);
  EXPECT_EQ(listener.count("trigger-enter", world.colliderOf(player)), 1);
  EXPECT_EQ(listener.count("trigger-enter", far), 0);
}

TEST_F(ContactScene, DisablingOrRemovingAColliderEndsItsTriggerContacts) {
  const ColliderHandle zone = add(trigger(box({0, 0, 0}, {4, 4, 4}, "Zone")), 1);
  ColliderDesc a = box({1, 0, 0}, {0.5f, 0.5f, 0.5f});
  ColliderDesc b = box({-1, 0, 0}, {0.5f, 0.5f, 0.5f});
  const ColliderHandle first = add(a, 2);
  const ColliderHandle second = add(b, 3);
  // Bodies are needed because static colliders in a trigger are not reported; without gravity they
  // stay where they were put, 2 m apart inside the zone.
  world.addBody(first, {.useGravity = false});
  world.addBody(second, {.useGravity = false});
  steps(1);
  ASSERT_EQ(listener.count("trigger-enter", zone), 2);
  world.setEnabled(first, false);
  world.removeCollider(second);
  // The exits are checked after one more step, for the disabled collider and the removed one
  // alike.
  steps(1);
  EXPECT_EQ(listener.count("trigger-exit", zone), 2);
  EXPECT_EQ(listener.count("trigger-exit", first), 1);
  // The removed side is still told, by owner, with a handle that reads as none.
  EXPECT_EQ(listener.count("trigger-exit", second), 1);
  EXPECT_FALSE(world.isValid(second));
}

TEST_F(ContactScene, CollisionEnterCarriesContactsAndRelativeVelocityOnBothSides) {
  const ColliderHandle floor = add(ground(), 1);
  const ColliderHandle crate = add(box({0, 3, 0}, {1, 1, 1}, "Crate"), 2);
  const BodyHandle body = world.addBody(crate, {});
  // The crate's underside starts 2.5 m up and lands after about 0.7 s, so the remaining half
  // second of rest must not add a second enter.
  steps(60);
  ASSERT_EQ(listener.count("collision-enter", floor), 1);
  ASSERT_EQ(listener.count("collision-enter", crate), 1);
  for (const Collision& c : listener.collisions) {
    ASSERT_FALSE(c.contacts.empty());
    const bool crateSide = c.self == crate;
    // The floor was never given a body, so on its side the expected handle is the default one.
    EXPECT_EQ(c.selfBody, crateSide ? body : BodyHandle{});
    EXPECT_EQ(c.otherOwner, crateSide ? 1u : 2u);
    // Normals point towards the side being told; the crate was falling at ~7 m/s.
    EXPECT_NEAR(c.contacts[0].normal.y, crateSide ? 1.0f : -1.0f, 1e-3f);
    EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.1f);  // within one step's sink
    // The value is the other side's view reversed: own velocity minus the other's. The crate sees
    // -6.9 and the still floor +6.9.
    EXPECT_NEAR(c.relativeVelocity.y, crateSide ? -6.9f : 6.9f, 0.4f);
  }
}

TEST_F(ContactScene, IgnoredPairsNeitherCollideNorTrigger) {
  const ColliderHandle floor = add(ground(), 1);
  const ColliderHandle zone = add(trigger(box({0, 1, 0}, {4, 1, 4}, "Zone")), 3);
  const ColliderHandle crate = add(box({0, 3, 0}, {1, 1, 1}, "Crate"), 2);
  const BodyHandle body = world.addBody(crate, {});
  // The crate comes first here and second in the next call, and the query below swaps them again,
  // so the order of a pair must not matter.
  ASSERT_TRUE(world.ignoreCollision(crate, floor));
  ASSERT_TRUE(world.ignoreCollision(zone, crate));
  EXPECT_TRUE(world.isIgnoringCollision(floor, crate));
  steps(50);
  EXPECT_LT(world.pose(body)->position.y, -1.0f);  // fell through the floor
  EXPECT_TRUE(listener.entries.empty());
  // Lifting the ignore restores contacts, even for a pair already overlapping.
  world.setPose(crate, {{0, 0.4f, 0}, {1, 0, 0, 0}});
  // A second of falling has left the body at high speed; unless that is cleared, it would be
  // driven further down as soon as it steps.
  world.setVelocity(body, {0, 0, 0});
  world.ignoreCollision(crate, floor, false);
  steps(30);
  EXPECT_NEAR(world.pose(body)->position.y, 0.5f, 0.05f);
  EXPECT_EQ(listener.count("collision-enter", crate), 1);
}

TEST_F(ContactScene, LayerMatrixDecidesWhoCollides) {
  ASSERT_TRUE(world.setLayerName(8, "Debris"));
  const int debris = world.layers().layerOf("Debris");
  ASSERT_EQ(debris, 8);
  // The ground and the second crate are on layer 0, so this one switch lets the Debris crate
  // through the floor and leaves the other pair alone.
  world.setLayerCollision(debris, 0, false);
  add(ground(), 1);
  const ColliderHandle a = add(box({0, 2, 0}, {1, 1, 1}, "Crate", debris), 2);
  const ColliderHandle b = add(box({3, 2, 0}, {1, 1, 1}, "Crate", 0), 3);
  const BodyHandle fallsThrough = world.addBody(a, {});
  const BodyHandle lands = world.addBody(b, {});
  steps(50);
  EXPECT_LT(world.pose(fallsThrough)->position.y, -1.0f);
  EXPECT_NEAR(world.pose(lands)->position.y, 0.5f, 0.05f);
}

TEST_F(ContactScene, ListenerMayRemoveCollidersWhileBeingTold) {
  // Records first and removes afterwards, so the entry exists before both colliders go. The second
  // side's enter then asks for the same removals again, which must do no harm.
  struct Remover : RecordingListener {
    PhysicsWorld* world = nullptr;
    void onTriggerEnter(const TriggerContact& c) override {
      RecordingListener::onTriggerEnter(c);
      world->removeCollider(c.self);
      world->removeCollider(c.other);
    }
  } remover;
  remover.world = &world;
  world.setContactListener(&remover);
  add(trigger(box({0, 0, 0}, {4, 4, 4}, "Pickup")), 1);
  const ColliderHandle ball = add(sphere({0, 0, 0}, 0.5f), 2);
  world.addBody(ball, {.useGravity = false});
  steps(3);
  EXPECT_EQ(world.colliderCount(), 0u);
  // Both sides of the enter, then the exits the removals caused, then nothing.
  ASSERT_EQ(remover.entries.size(), 4u);
  EXPECT_EQ(remover.entries[2].kind, "trigger-exit");
  EXPECT_EQ(remover.entries[3].kind, "trigger-exit");
}

}  // namespace
}  // namespace zorn::physics
