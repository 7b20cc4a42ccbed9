/*
 * Runs bodies and joints through a PhysicsWorld and checks where they end up. A test adds
 * colliders first, attaches bodies to them, advances time in small steps, then reads pose,
 * velocity or sleep state back through handles. Expected numbers come from hand-worked mechanics
 * with room for stepping error. Refused calls are checked by their result and by the captured log.
 */
#include "platform/engine/log.h"
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_test_util.h"

#include <gtest/gtest.h>

namespace zorn::physics {
namespace {

using namespace testing;

// Fifty steps make one second, so step counts below read as time: 150 steps are 3 s.
constexpr float kBodyStep = 0.02f;

void steps(PhysicsWorld& world, int n) {
  for (int i = 0; i < n; ++i) world.step(kBodyStep);
}

TEST(RigidBody, FallsUnderGravityAndRestsOnTheGround) {
  PhysicsWorld world;
  world.addCollider(ground());
  const BodyHandle body = world.addBody(world.addCollider(box({0, 5, 0}, {1, 1, 1})), {});
  world.step(0.5f);  // one long step runs as equal substeps
  // Free fall for 0.5 s covers 1.23 m, so the box should be near 3.77. Taken as a single step,
  // velocity first, it would drop 2.45 m and miss the tolerance.
  EXPECT_NEAR(world.pose(body)->position.y, 5.0f - 0.5f * 9.81f * 0.25f, 0.1f);
  steps(world, 150);
  EXPECT_NEAR(world.pose(body)->position.y, 0.5f, 0.02f);
  EXPECT_EQ(world.isSleeping(body), true);
}

TEST(RigidBody, GravityFlagAndKinematicFlag) {
  PhysicsWorld world;
  const BodyHandle floating =
      world.addBody(world.addCollider(sphere({0, 5, 0}, 0.5f)), {.useGravity = false});
  const BodyHandle held =
      world.addBody(world.addCollider(sphere({3, 5, 0}, 0.5f)), {.isKinematic = true});
  steps(world, 20);
  EXPECT_FLOAT_EQ(world.pose(floating)->position.y, 5.0f);
  EXPECT_FLOAT_EQ(world.pose(held)->position.y, 5.0f);
  EXPECT_FALSE(world.addForce(held, {0, 100, 0}));  // kinematic bodies ignore forces

  // Letting go of a kinematic body hands it to the simulation.
  ASSERT_TRUE(world.setKinematic(held, false));
  ASSERT_TRUE(world.setUseGravity(floating, true));
  // These 0.6 s of fall from rest cover about 1.77 m, taking both spheres from 5 to roughly 3.2.
  steps(world, 30);
  EXPECT_LT(world.pose(held)->position.y, 4.0f);
  EXPECT_LT(world.pose(floating)->position.y, 4.0f);
}

TEST(RigidBody, KinematicBodyFollowsItsPoseAndPushesDynamicBodies) {
  PhysicsWorld world;
  world.addCollider(ground());
  const ColliderHandle pusher = world.addCollider(box({-2, 0.5f, 0}, {1, 1, 1}));
  world.addBody(pusher, {.isKinematic = true});
  const BodyHandle crate = world.addBody(world.addCollider(box({0, 0.5f, 0}, {1, 1, 1})), {});
  for (int i = 0; i < 100; ++i) {
    // The pusher moves 0.04 m per step, or 2 m/s. Its front face reaches the crate at i = 25 and
    // ends at 1.96 + 0.5 = 2.46, so a crate pushed without overlap has its centre at 2.96 or
    // beyond.
    world.setPose(pusher, {{-2.0f + 0.04f * i, 0.5f, 0}, {1, 0, 0, 0}});
    world.step(kBodyStep);
  }
  EXPECT_NEAR(world.pose(pusher)->position.x, 1.96f, 1e-4f);
  EXPECT_GT(world.pose(crate)->position.x, 2.4f);
}

TEST(RigidBody, ForceModes) {
  struct Case {
    ForceMode mode;
    float mass;
    float expectedSpeed;  // after one step of 0.02 s
  };
  // With mass 2 and a step of 0.02 s, the value 10 gives 0.1, 0.2, 5 and 10 m/s in turn: mass
  // divides Force and Impulse, time scales Force and Acceleration.
  const Case cases[] = {
      {ForceMode::Force, 2.0f, 10.0f / 2.0f * kBodyStep},
      {ForceMode::Acceleration, 2.0f, 10.0f * kBodyStep},
      {ForceMode::Impulse, 2.0f, 10.0f / 2.0f},
      {ForceMode::VelocityChange, 2.0f, 10.0f},
  };
  for (const Case& c : cases) {
    PhysicsWorld world;
    const BodyHandle body = world.addBody(world.addCollider(sphere({0, 0, 0}, 0.5f)),
                                          {.mass = c.mass, .useGravity = false});
    ASSERT_TRUE(world.addForce(body, {10, 0, 0}, c.mode));
    world.step(kBodyStep);
    EXPECT_NEAR(world.velocity(body)->x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.mode);
    // A force lasts one step, not forever.
    world.step(kBodyStep);
    EXPECT_NEAR(world.velocity(body)->x, c.expectedSpeed, 1e-4f);
  }
}

TEST(RigidBody, ForceAtAPointOffCenterSpinsTheBody) {
  PhysicsWorld world;
  const BodyHandle body =
      world.addBody(world.addCollider(box({0, 0, 0}, {1, 1, 1})), {.useGravity = false});
  world.addForceAtPosition(body, {0, 0, 5}, {0.5f, 0, 0}, ForceMode::Impulse);
  // The impulse changes velocity at once, so no step runs before the reads. Its torque is (0.5, 0,
  // 0) x (0, 0, 5) = (0, -2.5, 0), hence the negative spin about Y.
  EXPECT_NEAR(world.velocity(body)->z, 5.0f, 1e-4f);
  EXPECT_LT(world.angularVelocity(body)->y, -1.0f);  // pushed +Z at +X turns it about -Y
}

TEST(RigidBody, ExplosionThrowsBodiesAwayAndUpWithFalloff) {
  PhysicsWorld world;
  world.addCollider(ground());
  auto crateAt = [&](float x) {
    return world.addBody(world.addCollider(box({x, 0.5f, 0}, {1, 1, 1})), {.mass = 1.0f});
  };
  const BodyHandle nearCrate = crateAt(2.0f);
  const BodyHandle farCrate = crateAt(6.0f);
  const BodyHandle outside = crateAt(12.0f);
  steps(world, 5);
  for (BodyHandle body : {nearCrate, farCrate, outside}) {
    // At mass 1 speed equals impulse: 20 * (1 - 2/10) = 16 near, 20 * (1 - 6/10) = 8 far, and
    // nothing at 12 m, beyond the radius of 10.
    world.addExplosionForce(body, 20.0f, {0, 0.5f, 0}, 10.0f, 1.0f, ForceMode::Impulse);
  }
  const Vector3 nearVelocity = *world.velocity(nearCrate);
  const Vector3 farVelocity = *world.velocity(farCrate);
  EXPECT_GT(nearVelocity.x, 0.0f);
  EXPECT_GT(nearVelocity.y, 0.0f);  // the upwards modifier lifts it
  // Linear falloff: 80% of the force at 2 m, 40% at 6 m.
  EXPECT_NEAR(engine::magnitude(nearVelocity), 16.0f, 0.1f);
  EXPECT_NEAR(engine::magnitude(farVelocity), 8.0f, 0.1f);
  EXPECT_NEAR(engine::magnitude(*world.velocity(outside)), 0.0f, 1e-3f);
  steps(world, 10);
  EXPECT_GT(world.pose(nearCrate)->position.x, 3.5f);
  EXPECT_GT(world.pose(nearCrate)->position.y, 1.0f);
}

TEST(RigidBody, SleepAndWake) {
  PhysicsWorld world;
  const BodyHandle body = world.addBody(world.addCollider(sphere({0, 5, 0}, 0.5f)), {});
  ASSERT_TRUE(world.sleep(body));
  steps(world, 10);
  EXPECT_EQ(world.isSleeping(body), true);
  EXPECT_FLOAT_EQ(world.pose(body)->position.y, 5.0f);
  world.addForce(body, {0, 1, 0}, ForceMode::Impulse);  // forces wake it
  EXPECT_EQ(world.isSleeping(body), false);
  // At mass 1 the impulse gives 1 m/s upward, or 0.2 m over ten steps. Gravity applied to velocity
  // before position takes back 9.81 * 0.0004 * 55 = 0.216 m, leaving the sphere about 0.016 m
  // under 5. With so small a margin, a change of impulse or step count can flip the result.
  steps(world, 10);
  EXPECT_LT(world.pose(body)->position.y, 5.0f);
}

TEST(RigidBody, RemovingTheBodyLeavesAStaticCollider) {
  PhysicsWorld world;
  const ColliderHandle collider = world.addCollider(box({0, 5, 0}, {1, 1, 1}));
  const BodyHandle body = world.addBody(collider, {});
  steps(world, 10);
  const float y = world.pose(collider)->position.y;
  ASSERT_TRUE(world.removeBody(body));
  EXPECT_FALSE(world.isValid(body));
  EXPECT_EQ(world.bodyOf(collider), BodyHandle{});
  steps(world, 10);
  EXPECT_FLOAT_EQ(world.pose(collider)->position.y, y);
  // The ray starts above the box and the world has no ground, so a hit can only come from the
  // collider left behind.
  EXPECT_TRUE(world.raycast({0, 10, 0}, {0, -1, 0}, 20.0f).has_value());
}

TEST(RigidBody, RefusesBodiesItCannotSimulate) {
  engine::LogCapture capture;
  PhysicsWorld world;
  const ColliderHandle slope = world.addCollider(ramp(20.0f, 0.0f, 5.0f));
  EXPECT_FALSE(world.addBody(slope, {}));
  EXPECT_TRUE(capture.contains(engine::LogLevel::Error, "can only carry a kinematic body"));
  EXPECT_TRUE(world.addBody(slope, {.isKinematic = true}));
  const ColliderHandle ball = world.addCollider(sphere({0, 0, 0}, 1.0f));
  EXPECT_FALSE(world.addBody(ball, {.mass = 0.0f}));
  EXPECT_TRUE(capture.contains("needs a positive mass"));
}

}  // namespace
}  // namespace zorn::physics

namespace zorn::physics {
namespace {

using namespace testing;

TEST(Joints, HoldBonesTogetherAndDieWithTheirBodies) {
  PhysicsWorld world;
  world.addCollider(ground());
  const BodyHandle upper =
      world.addBody(world.addCollider(box({0, 3, 0}, {0.2f, 0.2f, 1.0f})), {.isKinematic = true});
  const BodyHandle lower = world.addBody(world.addCollider(box({0, 3, 1.1f}, {0.2f, 0.2f, 1.0f})));
  // The bars end at z = 0.5 and z = 0.6, so the anchor sits midway in the gap, 0.55 from the lower
  // bar's centre.
  const JointHandle elbow = world.addJoint({.body = lower,
                                            .connected = upper,
                                            .anchor = {0, 3, 0.55f},
                                            .axis = {0, 0, 1},
                                            .swingLimit = 80.0f});
  ASSERT_TRUE(world.isValid(elbow));
  for (int i = 0; i < 100; ++i) world.step(0.02f);
  // Hanging from the elbow instead of lying on the ground.
  const Vector3 hand = world.pose(lower)->position;
  // Hanging straight down puts the centre at 3 - 0.55 = 2.45. The distance check then shows that
  // the joint has not stretched.
  EXPECT_GT(hand.y, 2.0f);
  EXPECT_NEAR(engine::distance(hand, {0, 3, 0.55f}), 0.55f, 0.05f);

  // Removal cascades: the collider takes its body, and the body takes the joint, which lets the
  // lower bar fall.
  ASSERT_TRUE(world.removeCollider(world.colliderOf(upper)));
  EXPECT_FALSE(world.isValid(elbow));
  for (int i = 0; i < 100; ++i) world.step(0.02f);
  EXPECT_LT(world.pose(lower)->position.y, 0.5f);

  engine::LogCapture capture;
  EXPECT_FALSE(world.addJoint({.body = lower, .connected = lower}));
  EXPECT_TRUE(capture.contains("two different live bodies"));
}

}  // namespace
}  // namespace zorn::physics
