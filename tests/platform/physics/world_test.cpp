/*
 * Checks the world's bookkeeping rather than its mechanics: handles, layers, shape validation,
 * queries after edits, and repeatability. Stale handles and bad input must be answered with an
 * empty, false or neutral result and leave live objects untouched. The last test runs one scripted
 * scene twice in separate worlds and compares the final poses byte by byte, so the scene must not
 * depend on anything outside itself.
 */
#include "platform/engine/log.h"
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zorn::physics {
namespace {

using namespace testing;

TEST(PhysicsHandles, RemovedHandlesReadAsNoneEvenWhenTheSlotIsReused) {
  PhysicsWorld world;
  const ColliderHandle first = world.addCollider(box({0, 0, 0}, {1, 1, 1}, "First"));
  const BodyHandle body = world.addBody(first, {});
  ASSERT_TRUE(world.removeCollider(first));
  const ColliderHandle second = world.addCollider(box({0, 0, 0}, {1, 1, 1}, "Second"));
  // The slot index is reused, yet the handles differ, so validity must rest on more than the
  // index. Otherwise the old handle would reach the second collider.
  EXPECT_EQ(second.index, first.index);
  EXPECT_NE(second, first);

  EXPECT_FALSE(world.isValid(first));
  EXPECT_FALSE(world.isValid(body));  // removed with its collider
  EXPECT_FALSE(world.pose(first));
  EXPECT_EQ(world.tag(first), "");
  EXPECT_EQ(world.owner(first), 0u);
  EXPECT_FALSE(world.setPose(first, {}));
  EXPECT_FALSE(world.setEnabled(first, false));
  EXPECT_FALSE(world.removeCollider(first));
  EXPECT_FALSE(world.velocity(body));
  EXPECT_FALSE(world.addForce(body, {1, 0, 0}));
  // One dead handle is enough to refuse the pair, even though the other is live.
  EXPECT_FALSE(world.ignoreCollision(first, second));
  EXPECT_EQ(world.tag(second), "Second");
  EXPECT_FALSE(world.isValid(ColliderHandle{}));
}

TEST(PhysicsHandles, RemovedCharacterTakesItsCapsuleAlong) {
  PhysicsWorld world;
  const CharacterHandle character = world.addCharacter({});
  const ColliderHandle capsule = world.colliderOf(character);
  EXPECT_EQ(world.characterOf(capsule), character);
  ASSERT_TRUE(world.removeCollider(capsule));
  EXPECT_FALSE(world.isValid(character));
  // Moving a removed character is harmless and reports no contact, the same answer as an
  // unobstructed move.
  EXPECT_EQ(world.moveCharacter(character, {1, 0, 0}), kCollidedNone);
  EXPECT_FALSE(world.characterPosition(character));
  EXPECT_EQ(world.colliderCount(), 0u);
}

TEST(PhysicsLayers, DefaultsNamesAndMatrix) {
  LayerTable layers;
  EXPECT_EQ(layers.layerOf("Default"), 0);
  EXPECT_EQ(layers.layerOf("TransparentFX"), 1);
  EXPECT_EQ(layers.layerOf("Ignore Raycast"), 2);
  EXPECT_EQ(layers.layerOf("Water"), 4);
  EXPECT_EQ(layers.layerOf("UI"), 5);
  EXPECT_EQ(layers.layerOf("Nope"), -1);
  EXPECT_TRUE(layers.setName(9, "Players"));
  EXPECT_FALSE(layers.setName(10, "Players"));  // names are unique
  EXPECT_FALSE(layers.setName(32, "Far"));
  // The unknown name adds no bit. Its lookup gives -1, which must not be used as a shift count.
  EXPECT_EQ(layers.mask({"Default", "Players", "Nope"}), layerBit(0) | layerBit(9));
  EXPECT_TRUE(layers.collides(9, 3));
  layers.setCollision(9, 3, false);
  // Switching a pair off works in both directions: it was set as (9, 3) and is read as (3, 9).
  EXPECT_FALSE(layers.collides(3, 9));
  EXPECT_EQ(layers.collisionMask(9), kAllLayers & ~layerBit(3));
}

TEST(PhysicsColliders, BadShapesAreRefusedWithTheProblemNamed) {
  engine::LogCapture capture;
  PhysicsWorld world;
  struct Case {
    ColliderDesc desc;
    const char* problem;
  };
  ColliderDesc badMesh;
  badMesh.shape = ShapeKind::Mesh;
  badMesh.mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
  badMesh.mesh.indices = {0, 1, 3};
  ColliderDesc badLayer = box({0, 0, 0}, {1, 1, 1});
  badLayer.layer = 40;
  ColliderDesc badPose = box({0, std::nanf(""), 0}, {1, 1, 1});
  const Case cases[] = {
      {box({0, 0, 0}, {1, 0, 1}), "box size must be positive"},
      {sphere({0, 0, 0}, -1.0f), "sphere radius must be positive"},
      {badMesh, "mesh index out of range"},
      {badLayer, "layer out of range"},
      {badPose, "pose is not finite"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(world.addCollider(c.desc));
    // The capture is shared by the cases and keeps earlier messages, so each problem text has to
    // be distinct for a match to prove its own case.
    EXPECT_TRUE(capture.contains(engine::LogLevel::Error, c.problem)) << c.problem;
  }
  EXPECT_EQ(world.colliderCount(), 0u);
}

TEST(PhysicsColliders, ResizingAndMovingAStaticColliderMovesItsQueries) {
  PhysicsWorld world;
  const ColliderHandle wall = world.addCollider(box({0, 0, 5}, {2, 2, 2}));
  ColliderDesc bigger = box({}, {2, 2, 6});
  ASSERT_TRUE(world.setShape(wall, bigger));
  // The new description has its pose at the origin, but setShape keeps the wall at z = 5: the near
  // face is at 5 - 3 = 2. After the move to z = 8 it is at 5.
  EXPECT_NEAR(world.raycast({0, 0, 0}, {0, 0, 1}, 10.0f)->distance, 2.0f, 1e-3f);
  ASSERT_TRUE(world.setPose(wall, {{0, 0, 8}, {1, 0, 0, 0}}));
  EXPECT_NEAR(world.raycast({0, 0, 0}, {0, 0, 1}, 10.0f)->distance, 5.0f, 1e-3f);
  EXPECT_FALSE(world.setPose(wall, {{0, 0, 8}, {0, 0, 0, 0}}));
  ASSERT_TRUE(world.setLayer(wall, 7));
  EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, 10.0f, layerBit(0)));
}

// A pile of crates, a ball thrown into it and an explosion: every pose must
// come out bit for bit the same in two worlds fed the same calls.
std::vector<Pose> runScene() {
  PhysicsWorld world;
  world.addCollider(ground());
  std::vector<BodyHandle> bodies;
  for (int i = 0; i < 12; ++i) {
    // Integer division makes four rows of three with small gaps. For i = 7 the column is 1 and the
    // row 2, giving (1.05, 2.54, 0).
    ColliderDesc crate = box({(i % 3) * 1.05f, 0.5f + (i / 3) * 1.02f, 0}, {1, 1, 1});
    bodies.push_back(world.addBody(world.addCollider(crate), {.mass = 2.0f}));
  }
  const BodyHandle ball =
      world.addBody(world.addCollider(sphere({-5, 2, 0}, 0.3f)), {.velocity = {12, 1, 0.3f}});
  bodies.push_back(ball);
  CharacterDesc desc;
  desc.position = {0, 1.1f, -4};
  const CharacterHandle walker = world.addCharacter(desc);
  for (int i = 0; i < 200; ++i) {
    if (i == 80) {
      for (BodyHandle body : bodies)
        world.addExplosionForce(body, 20.0f, {1, 0, 1}, 8.0f, 1.0f, ForceMode::Impulse);
    }
    world.moveCharacter(walker, {0.05f, -0.2f, 0.08f});
    world.step(0.02f);
  }
  std::vector<Pose> poses;
  for (BodyHandle body : bodies) poses.push_back(*world.pose(body));
  // A character has a position but no rotation here, so an identity rotation fills the Pose. The
  // result holds 12 crates, the ball and the walker: 14 entries.
  poses.push_back({*world.characterPosition(walker), {1, 0, 0, 0}});
  return poses;
}

TEST(PhysicsDeterminism, SameCallsGiveTheSamePoses) {
  const std::vector<Pose> first = runScene();
  const std::vector<Pose> second = runScene();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    // Comparing bytes is stricter than comparing floats: 0 and -0 count as different. Any padding
    // added to Pose would be compared too.
    EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(Pose)), 0) << "pose " << i;
  }
  // The explosion did scatter the pile.
  EXPECT_GT(engine::distance(first[0].position, Vector3{0, 0.5f, 0}), 1.0f);
}

}  // namespace
}  // namespace zorn::physics
