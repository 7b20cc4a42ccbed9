/*
 * Drives a capsule character through a real PhysicsWorld and checks where it ends up, which sides
 * it touched and what the listener heard. The fixture builds a world holding one ground slab; a
 * test adds obstacles, spawns a character and calls walk, which turns a speed into one
 * moveCharacter and one world step per tick. The fall speed is kept in the fixture between calls,
 * so a test that starts a new world must go through reset. Expected positions are worked out from
 * box faces, the capsule radius of 0.5 and the skin of 0.08.
 */
#include "platform/engine/log.h"
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_test_util.h"

#include <gtest/gtest.h>

namespace zorn::physics {
namespace {

using namespace testing;

constexpr float kStep = 0.02f;
// Where the default capsule's origin rests on flat ground at y = 0.
constexpr float kStandingHeight = 1.0f + 0.08f;

// Walks a character the way the first-person controller does: a ground
// speed, a downward push while grounded and gravity while airborne.
class Walker : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  // A fresh world with only the ground, for tables of cases.
  void reset() {
    // The old world is destroyed here, so handles taken before a reset must not be used after it.
    owned = std::make_unique<PhysicsWorld>();
    // Clearing empties the records but keeps the listener's address; the new world still has to be
    // given that address on the next line.
    listener = {};
    owned->setContactListener(&listener);
    owned->addCollider(ground());
    fall = 0.0f;
  }
  CharacterHandle spawn(Vector3 position) {
    CharacterDesc desc;
    desc.position = position;
    desc.owner = 5;
    desc.tag = "Player";
    return world().addCharacter(desc);
  }
  // One fall speed serves the whole fixture, so walking two characters in the same test would mix
  // their falls. The grounded state read at the top of each tick is the one left by the move
  // before.
  void walk(CharacterHandle c, Vector3 velocity, int steps) {
    for (int i = 0; i < steps; ++i) {
      if (*world().isGrounded(c)) {
        // A constant push of 10 m/s is 0.2 m per tick, which keeps the capsule pressed to the
        // floor when the ground drops away a little, as on stairs going down.
        fall = -10.0f;
      } else {
        // The max and min parts add up to fall itself, so this is plain fall + gravity * kStep.
        // After leaving the ground the fall therefore goes on from -10, not from zero.
        fall = std::max(fall, 0.0f) + world().gravity().y * kStep + std::min(fall, 0.0f);
      }
      // moveCharacter takes a displacement, hence the multiplication by kStep; the time is passed
      // as well so that a velocity can be derived from the move.
      world().moveCharacter(c, Vector3{velocity.x, fall, velocity.z} * kStep, kStep);
      world().step(kStep);
    }
  }
  Vector3 at(CharacterHandle c) { return *world().characterPosition(c); }

  std::unique_ptr<PhysicsWorld> owned;
  PhysicsWorld& world() { return *owned; }
  RecordingListener listener;
  float fall = 0.0f;
};

TEST_F(Walker, SettlesOnTheGroundGrounded) {
  const CharacterHandle c = spawn({0, 3, 0});
  walk(c, {0, 0, 0}, 60);
  EXPECT_NEAR(at(c).y, kStandingHeight, 0.01f);
  EXPECT_TRUE(*world().isGrounded(c));
  EXPECT_EQ(*world().collisionFlags(c), kCollidedBelow);
}

TEST_F(Walker, ClimbsAStepBelowTheStepOffsetButNotAHigherOne) {
  struct Case {
    float stepHeight;
    bool climbs;
  };
  // The two heights lie on either side of the step offset. Each case needs its own world, or the
  // first box would still stand in the second run.
  for (const Case& k : {Case{0.25f, true}, Case{0.5f, false}}) {
    reset();
    // The box is centred at z = 6 and 6 m deep, so its face is at z = 3 and its top runs on to z =
    // 9. Walking 60 ticks at 4 m/s covers 4.8 m, which ends on top if the climb works.
    const ColliderHandle stepBox =
        world().addCollider(box({0, k.stepHeight / 2, 6}, {10, k.stepHeight, 6}, "Step"));
    const CharacterHandle c = spawn({0, kStandingHeight, 0});
    walk(c, {0, 0, 4}, 60);
    if (k.climbs) {
      EXPECT_NEAR(at(c).y, kStandingHeight + k.stepHeight, 0.02f);
      EXPECT_GT(at(c).z, 4.0f);
    } else {
      EXPECT_NEAR(at(c).y, kStandingHeight, 0.02f);
      EXPECT_NEAR(at(c).z, 3.0f - 0.5f - 0.08f, 0.02f);  // against the face
      EXPECT_TRUE(*world().collisionFlags(c) & kCollidedSides);
    }
    // The hit is expected in both cases: a step that is climbed still counts as touched.
    bool touchedStep = false;
    for (const ControllerHit& hit : listener.hits) {
      touchedStep |= hit.collider == stepBox && hit.characterOwner == 5 && hit.character == c;
    }
    EXPECT_TRUE(touchedStep) << k.stepHeight;
  }
}

TEST_F(Walker, WalksUpAndDownStairsStayingGrounded) {
  // Eight steps of 0.25 m up along +Z, a landing at 2 m, eight steps down.
  for (int i = 0; i < 8; ++i) {
    // Both flights stand on the floor as solid columns. For i = 0 the rising one is 0.25 m high at
    // z = 2 and the falling one 2 m high at z = 8; for i = 7 they are 2 m at z = 5.5 and 0.25 m at
    // z = 11.5.
    const float up = 0.25f * static_cast<float>(i + 1);
    const float down = 0.25f * static_cast<float>(8 - i);
    world().addCollider(box({0, up / 2, 2.0f + 0.5f * i}, {4, up, 0.5f}, "Stair"));
    world().addCollider(box({0, down / 2, 8.0f + 0.5f * i}, {4, down, 0.5f}, "Stair"));
  }
  world().addCollider(box({0, 1.0f, 6.75f}, {4, 2.0f, 2.0f}, "Landing"));
  const CharacterHandle c = spawn({0, kStandingHeight, 0});
  float highest = 0.0f;
  int airborne = 0;
  // Ticks are walked singly so that height and grounding can be sampled after each one. In total
  // 260 * 0.06 m = 15.6 m, past the last stair, which ends at z = 11.75.
  for (int i = 0; i < 260; ++i) {
    walk(c, {0, 0, 3}, 1);
    highest = std::max(highest, at(c).y);
    airborne += !*world().isGrounded(c);
  }
  EXPECT_GT(at(c).z, 12.5f);  // over the top and down the other side
  EXPECT_NEAR(highest, kStandingHeight + 2.0f, 0.05f);
  EXPECT_NEAR(at(c).y, kStandingHeight, 0.02f);
  // Step offset pulls the capsule down each step instead of letting it fall.
  EXPECT_LT(airborne, 5);
}

TEST_F(Walker, WalksUpAWalkableSlope) {
  world().addCollider(ramp(30.0f, 1.0f, 10.0f));
  const CharacterHandle c = spawn({0, kStandingHeight, 0});
  walk(c, {0, 0, 4}, 100);
  const float z = at(c).z;
  ASSERT_GT(z, 6.0f);
  // The ramp starts at z = 1, so the surface under the character is (z - 1) * tan 30; at z = 6
  // that is about 2.89 m.
  const float groundHeight = (z - 1.0f) * std::tan(30.0f * engine::mathf::deg2Rad);
  EXPECT_GT(at(c).y, groundHeight + 0.9f);
  EXPECT_TRUE(*world().isGrounded(c));
}

TEST_F(Walker, IsBlockedByASlopeSteeperThanTheLimit) {
  world().addCollider(ramp(60.0f, 1.0f, 10.0f));
  const CharacterHandle c = spawn({0, kStandingHeight, 0});
  walk(c, {0, 0, 4}, 100);
  // The foot of the ramp is at z = 1, so unhindered walking would reach z = 8. The small margins
  // in z and y let the round capsule bottom ride slightly up the foot.
  EXPECT_LT(at(c).z, 1.2f);
  EXPECT_LT(at(c).y, kStandingHeight + 0.35f);
}

TEST_F(Walker, SlidesDownASteepSlopeButStandsOnAGentleOne) {
  struct Case {
    float angle;
    bool slides;
  };
  for (const Case& k : {Case{60.0f, true}, Case{30.0f, false}}) {
    reset();
    world().addCollider(ramp(k.angle, 0.0f, 4.0f));
    // Surface height at z = 2, where the character is dropped: about 3.46 m at 60 degrees and 1.15
    // m at 30.
    const float surface = 2.0f * std::tan(k.angle * engine::mathf::deg2Rad);
    const CharacterHandle c = spawn({0, surface + 1.6f, 2.0f});
    walk(c, {0, 0, 0}, 40);  // land on the slope
    const Vector3 landed = at(c);
    // No sideways speed is asked for, so any change in z comes from the downward push being turned
    // along the slope. Downhill is towards -Z.
    walk(c, {0, 0, 0}, 50);
    if (k.slides) {
      EXPECT_LT(at(c).y, landed.y - 1.0f);
      EXPECT_LT(at(c).z, landed.z - 0.5f);
    } else {
      EXPECT_NEAR(at(c).y, landed.y, 0.01f);
      EXPECT_NEAR(at(c).z, landed.z, 0.01f);
    }
  }
}

TEST_F(Walker, SlidesAlongAWallAndReportsTheHit) {
  ColliderDesc wall = box({0, 1, 3}, {20, 2, 1}, "Wall");
  wall.owner = 44;
  const ColliderHandle wallCollider = world().addCollider(wall);
  const CharacterHandle c = spawn({0, kStandingHeight, 0});
  // One second at 3 m/s on each axis. The wall face at z = 2.5 stops z at 1.92, while x must still
  // cover its full 3 m.
  walk(c, {3, 0, 3}, 50);  // diagonally into the wall
  EXPECT_NEAR(at(c).z, 2.5f - 0.5f - 0.08f, 0.02f);
  EXPECT_NEAR(at(c).x, 3.0f, 0.01f);  // kept sliding sideways at full speed
  const auto it = std::find_if(listener.hits.begin(), listener.hits.end(),
                               [&](const ControllerHit& h) { return h.collider == wallCollider; });
  ASSERT_NE(it, listener.hits.end());
  EXPECT_EQ(it->owner, 44u);
  EXPECT_NEAR(it->normal.z, -1.0f, 1e-3f);
}

TEST_F(Walker, HitsTheCeilingWhenJumpingAndReportsAbove) {
  world().addCollider(box({0, 3, 0}, {4, 1, 4}, "Ceiling"));
  const CharacterHandle c = spawn({0, kStandingHeight, 0});
  walk(c, {0, 0, 0}, 5);
  // The ceiling's underside is at 2.5 and the capsule top is 1 m above its origin, so only about
  // 0.34 of the 1 m jump is possible before the skin meets it.
  const std::uint32_t flags = world().moveCharacter(c, {0, 1.0f, 0});
  EXPECT_TRUE(flags & kCollidedAbove);
  EXPECT_NEAR(at(c).y, 2.5f - 1.0f - 0.08f, 0.01f);
}

TEST_F(Walker, CrouchingFitsUnderALowCeilingAndStandingDoesNot) {
  world().addCollider(box({0, 2.1f, 5}, {10, 1, 4}, "Low"));  // underside at 1.6
  const CharacterHandle c = spawn({0, kStandingHeight, 0});
  walk(c, {0, 0, 3}, 60);
  EXPECT_LT(at(c).z, 3.0f);
  // Height 1.4 with the centre lowered by 0.3 leaves the feet 1.0 below the origin, as before, and
  // brings the top down to origin + 0.4. That is about 1.48, under the 1.6 underside.
  ASSERT_TRUE(world().setCharacterShape(c, 1.4f, {0, -0.3f, 0}));
  walk(c, {0, 0, 3}, 60);
  EXPECT_GT(at(c).z, 6.0f);
  EXPECT_EQ(world().characterDesc(c)->height, 1.4f);
}

TEST_F(Walker, VelocityIsTheLastMoveOverItsTime) {
  const CharacterHandle c = spawn({0, kStandingHeight, 0});
  walk(c, {0, 0, 0}, 3);
  // 0.1 m in 0.05 s gives 2 m/s. The time differs from kStep on purpose, so a velocity based on
  // the tick length would fail.
  world().moveCharacter(c, {0.1f, 0, 0}, 0.05f);
  EXPECT_NEAR(world().characterVelocity(c)->x, 2.0f, 1e-3f);
}

TEST_F(Walker, DisabledCharacterNeitherMovesNorIsHit) {
  const CharacterHandle c = spawn({0, kStandingHeight, 0});
  walk(c, {0, 0, 0}, 3);
  ASSERT_TRUE(world().setCharacterEnabled(c, false));
  EXPECT_EQ(world().moveCharacter(c, {1, 0, 0}), kCollidedNone);
  EXPECT_FLOAT_EQ(at(c).x, 0.0f);
  EXPECT_FALSE(*world().isGrounded(c));
  // The ray passes down through the capsule's place and reaches the ground, so there is a hit to
  // dereference and it must belong to another collider.
  EXPECT_FALSE(world().raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->collider == world().colliderOf(c));
}

TEST_F(Walker, RigidBodiesBumpIntoTheCapsule) {
  const CharacterHandle c = spawn({0, kStandingHeight, 0});
  const BodyHandle ball = world().addBody(world().addCollider(sphere({0, 4, 0}, 0.3f)), {});
  walk(c, {0, 0, 0}, 40);
  // The head is at about 2.08, so a ball lying on it has its centre near 2.38. Without the capsule
  // 0.8 s of falling would take it well below 1.8.
  EXPECT_GT(world().pose(ball)->position.y, 1.8f);  // resting on or rolled off the head
  EXPECT_NEAR(at(c).y, kStandingHeight, 0.01f);
}

TEST_F(Walker, RejectsBadShapes) {
  // The capture has to exist before the bad call, since it is searched for the message that call
  // logs.
  engine::LogCapture capture;
  CharacterDesc bad;
  bad.radius = 0.0f;
  EXPECT_FALSE(world().addCharacter(bad));
  EXPECT_TRUE(capture.contains(engine::LogLevel::Error, "radius must be positive"));
  const CharacterHandle c = spawn({0, kStandingHeight, 0});
  EXPECT_FALSE(world().setCharacterLimits(c, 120.0f, 0.3f, 0.08f));
  EXPECT_FALSE(world().setCharacterShape(c, -1.0f, {0, 0, 0}));
}

}  // namespace
}  // namespace zorn::physics
