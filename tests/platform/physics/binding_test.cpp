/*
 * Steps a World by hand and checks that engine objects and the physics world behind them agree:
 * transforms, contact callbacks, queries, joints, layers and removal. Most scenes come from the
 * Binding fixture, whose helpers create objects and advance its world; the later suites build
 * worlds of their own. Contacts reach the assertions through Journal, a component that turns
 * callbacks into strings. Much of what is checked depends on when a change lands, so a test that
 * steps between change and check demands less than one that checks at once.
 */
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/character_joint.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorn::physics {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::World;

// Seconds handed to each step, so 50 frames make one simulated second.
constexpr double kFrame = 0.02;

// Writes down every contact its object is told about.
struct Journal : engine::Component, ContactReceiver {
  void onTriggerEnter(Collider& other) override { add("trigger-enter", other); }
  void onTriggerExit(Collider& other) override { add("trigger-exit", other); }
  // The collider is dereferenced unchecked, so a collision must arrive with one set.
  void onCollisionEnter(const CollisionInfo& c) override {
    add("collision-enter", *c.collider);
    lastCollision = c;
  }
  void onControllerColliderHit(const ControllerColliderHit& hit) override {
    add("controller-hit", *hit.collider);
  }
  // A line reads kind:name, such as trigger-enter:Player. Objects sharing a name cannot be told
  // apart here, so a test that counts lines needs distinct names.
  void add(const std::string& kind, Collider& other) {
    lines.push_back(kind + ":" + other.gameObject().name());
  }
  // Matches the whole line, not a prefix, so both kind and name must be spelled out.
  int count(const std::string& line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  std::vector<std::string> lines;
  // Overwritten by each collision enter; trigger and controller contacts leave it alone.
  CollisionInfo lastCollision;
};

class Binding : public ::testing::Test {
 protected:
  // The position is the centre of the box. The size is written after the collider is added, so the
  // scenes rely on the physics side picking up fields set straight after the add.
  Ref<GameObject> box(const std::string& name, Vector3 position, Vector3 size) {
    Ref<GameObject> object = world.createObject(name);
    object->transform().setPosition(position);
    object->addComponent<BoxCollider>()->size = size;
    return object;
  }
  // Centre at -0.5 with a height of 1 puts the top face at y = 0, so a unit box at rest has its
  // centre at y = 0.5.
  Ref<GameObject> ground() { return box("Ground", {0, -0.5f, 0}, {100, 1, 100}); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step(kFrame);
  }

  World world;
};

// Two seconds leave ample time to drop from y = 3 and come to rest at 0.5. The journals are
// compared as whole vectors, so a second enter from a bounce would fail as surely as a missing
// one.
TEST_F(Binding, FallingBodyMovesItsTransformAndBothObjectsHearTheLanding) {
  Ref<GameObject> floor = ground();
  Ref<Journal> floorJournal = floor->addComponent<Journal>();
  Ref<GameObject> crate = world.createObject("Crate");
  crate->transform().setPosition({0, 3, 0});
  crate->addComponent<BoxCollider>();
  Ref<Rigidbody> body = crate->addComponent<Rigidbody>();
  Ref<Journal> crateJournal = crate->addComponent<Journal>();
  Ref<Journal> secondJournal = crate->addComponent<Journal>();
  Ref<Journal> disabledJournal = crate->addComponent<Journal>();
  // Must happen before the first step; otherwise the landing could be recorded before the journal
  // is off.
  disabledJournal->setEnabled(false);
  frames(100);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
  EXPECT_EQ(floorJournal->lines, (std::vector<std::string>{"collision-enter:Crate"}));
  EXPECT_EQ(crateJournal->lines, (std::vector<std::string>{"collision-enter:Ground"}));
  EXPECT_EQ(secondJournal->lines, crateJournal->lines);  // every receiver on the object
  EXPECT_TRUE(disabledJournal->lines.empty());
  // Each side is told about the other: the crate's report names the floor, and the floor's names
  // the crate's body.
  EXPECT_EQ(crateJournal->lastCollision.gameObject, floor);
  EXPECT_EQ(floorJournal->lastCollision.rigidbody, body);
}

// The trigger covers z 2.5 to 3.5 and the wall's near face is at z = 7.5, so a walk along +Z
// crosses the first completely and is stopped by the second.
TEST_F(Binding, CharacterWalksIntoATriggerAndTouchesAWall) {
  ground();
  Ref<GameObject> ladder = box("BottomTrigger", {0, 1, 3}, {2, 2, 1});
  ladder->getComponent<BoxCollider>()->isTrigger = true;
  Ref<Journal> ladderJournal = ladder->addComponent<Journal>();
  box("Wall", {0, 1, 8}, {10, 2, 1});

  // At 5 m/s a 0.02 s step covers 0.1 m, so 100 steps would reach z = 10 if no wall stood in the
  // way. The small downward part keeps the capsule pressed to the floor, which the grounded check
  // at the end needs.
  struct Walk : engine::Component {
    void fixedUpdate() override {
      getComponent<CharacterController>()->move(Vector3{0, -0.2f, 5} * world().time().deltaTime());
    }
  };
  Ref<GameObject> player = world.createObject("Player");
  player->setTag("Player");
  player->transform().setPosition({0, 1.1f, 0});
  Ref<CharacterController> controller = player->addComponent<CharacterController>();
  Ref<Journal> playerJournal = player->addComponent<Journal>();
  player->addComponent<Walk>();
  frames(100);

  EXPECT_EQ(ladderJournal->count("trigger-enter:Player"), 1);
  EXPECT_EQ(ladderJournal->count("trigger-exit:Player"), 1);
  EXPECT_EQ(playerJournal->count("trigger-enter:BottomTrigger"), 1);
  // At least one, because the controller keeps pushing at the wall until the last frame and may
  // report it repeatedly.
  EXPECT_GE(playerJournal->count("controller-hit:Wall"), 1);
  // The wall's near face is 8 - 0.5 = 7.5, and the player's centre halts 0.58 m before it, at
  // about z = 6.92.
  EXPECT_NEAR(player->transform().position().z, 7.5f - 0.58f, 0.02f);
  EXPECT_TRUE(controller->isGrounded());
  EXPECT_TRUE(controller->collisionFlags() & kCollidedSides);
}

// The player stands inside the zone from the start and never moves, so the exit can only come from
// switching the controller off.
TEST_F(Binding, DisablingTheControllerEndsItsTriggerContact) {
  Ref<GameObject> zone = box("DeathZone", {0, 1, 0}, {6, 4, 6});
  zone->getComponent<BoxCollider>()->isTrigger = true;
  Ref<Journal> zoneJournal = zone->addComponent<Journal>();
  Ref<GameObject> player = world.createObject("Player");
  player->transform().setPosition({0, 1.1f, 0});
  Ref<CharacterController> controller = player->addComponent<CharacterController>();
  frames(2);
  // Without a recorded enter the exit check below would mean nothing, hence the assert.
  ASSERT_EQ(zoneJournal->count("trigger-enter:Player"), 1);
  controller->setEnabled(false);  // a dead player's capsule
  frames(2);
  EXPECT_EQ(zoneJournal->count("trigger-exit:Player"), 1);
  // A disabled controller still accepts a move, but reports no collision.
  EXPECT_EQ(controller->move({1, 0, 0}), kCollidedNone);
}

TEST_F(Binding, LiveBodySettersReachThePhysicsWorld) {
  Ref<GameObject> crate = box("Crate", {0, 5, 0}, {1, 1, 1});
  Ref<Rigidbody> body = crate->addComponent<Rigidbody>();
  // The plain field is written before the first step; once the body is live, the changes below go
  // through setters.
  body->isKinematic = true;
  frames(10);
  EXPECT_FLOAT_EQ(crate->transform().position().y, 5.0f);
  body->setKinematic(false);
  body->setVelocity({0, 0, 3});
  frames(10);
  EXPECT_LT(crate->transform().position().y, 4.85f);  // 0.2 s of falling
  // 3 m/s over 0.2 s is 0.6 m; the bound of 0.5 leaves room for losses in the solver.
  EXPECT_GT(crate->transform().position().z, 0.5f);
  EXPECT_EQ(crate->getComponent<BoxCollider>()->attachedRigidbody(), body);
}

// The pool stands between the ray's origin and the target, so the results depend on the layer mask
// as well as on distance.
TEST_F(Binding, QueriesReturnTheObjectAndFollowItsLayerAndTransform) {
  Ref<GameObject> target = box("Target", {0, 0, 5}, {1, 1, 1});
  Ref<GameObject> water = box("Pool", {0, 0, 3}, {1, 1, 1});
  water->setLayer(4);
  frames(1);
  PhysicsSystem& physics = PhysicsSystem::of(world);
  // The mask drops layer 4, so the ray passes through the pool and meets the target's near face at
  // 5 - 0.5 = 4.5.
  auto hit = physics.raycast({0, 0, 0}, {0, 0, 1}, 10.0f, ~layerBit(4));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, target);
  EXPECT_EQ(hit->collider, target->getComponent<BoxCollider>());
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);

  // Moving the object moves its collider by the next fixed step.
  target->transform().setPosition({0, 0, 8});
  frames(1);
  EXPECT_NEAR(physics.raycast({0, 0, 0}, {0, 0, 1}, 10.0f, ~layerBit(4))->distance, 7.5f, 1e-3f);
  // So does a layer change.
  water->setLayer(0);
  frames(1);
  // Back on layer 0 the pool is seen without a mask argument, and its face at 2.5 is nearer than
  // the target's at 7.5.
  EXPECT_EQ(physics.raycast({0, 0, 0}, {0, 0, 1}, 10.0f)->gameObject, water);
  EXPECT_EQ(physics.overlapSphere({0, 0, 3}, 0.2f).size(), 1u);
}

// Deactivation and reactivation are checked with no step between, so both must take effect at
// once. Destruction is given one step to complete.
TEST_F(Binding, DeactivatedOrDestroyedObjectsLeaveThePhysicsWorld) {
  Ref<GameObject> target = box("Target", {0, 0, 5}, {1, 1, 1});
  PhysicsSystem& physics = PhysicsSystem::of(world);
  // Read before any step has run: a collider on an active object gets its handle without waiting
  // for one. This copy must turn invalid once the object is deactivated.
  const ColliderHandle handle = target->getComponent<BoxCollider>()->handle();
  ASSERT_TRUE(physics.physics().isValid(handle));
  target->setActive(false);
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, 10.0f));
  EXPECT_FALSE(physics.physics().isValid(handle));
  target->setActive(true);
  EXPECT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 10.0f));
  world.destroy(target);
  frames(1);
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, 10.0f));
  // The target carried the only collider in this world, so any left over would show in the count.
  EXPECT_EQ(physics.physics().colliderCount(), 0u);
}

// Radius 0.5 at scale 2 gives a sphere of radius 1, met at 5 - 1 = 4; at scale 1 the surface moves
// back to 4.5.
TEST_F(Binding, ScaledObjectsScaleTheirShapes) {
  Ref<GameObject> ball = world.createObject("Ball");
  ball->transform().setPosition({0, 0, 5});
  ball->transform().setLocalScale({2, 2, 2});
  ball->addComponent<SphereCollider>()->radius = 0.5f;
  PhysicsSystem& physics = PhysicsSystem::of(world);
  EXPECT_NEAR(physics.raycast({0, 0, 0}, {0, 0, 1}, 10.0f)->distance, 4.0f, 1e-3f);
  ball->transform().setLocalScale({1, 1, 1});
  frames(1);
  EXPECT_NEAR(physics.raycast({0, 0, 0}, {0, 0, 1}, 10.0f)->distance, 4.5f, 1e-3f);
}

// A kinematic body takes its pose from the transform, so the move to y = 2 must survive a step and
// not be pulled back to the body's old place.
TEST_F(Binding, KinematicBodyFollowsItsTransformAndExplosionsThrowDynamicOnes) {
  ground();
  Ref<GameObject> platform = box("Platform", {0, 1, 0}, {2, 0.2f, 2});
  platform->addComponent<Rigidbody>()->isKinematic = true;
  Ref<GameObject> crate = box("Crate", {6, 0.5f, 0}, {1, 1, 1});
  Ref<Rigidbody> body = crate->addComponent<Rigidbody>();
  frames(5);
  platform->transform().setPosition({0, 2, 0});
  frames(1);
  EXPECT_NEAR(platform->transform().position().y, 2.0f, 1e-5f);
  // The blast is centred 2 m to the crate's -X side at the crate's own height, which throws it
  // toward +X. The upward argument of 1.0 supplies the lift that the y check looks for.
  body->addExplosionForce(20.0f, {4, 0.5f, 0}, 10.0f, 1.0f, ForceMode::Impulse);
  frames(10);
  EXPECT_GT(crate->transform().position().x, 7.0f);
  EXPECT_GT(crate->transform().position().y, 1.0f);
}

// A static trigger sleeps like the rest of the static world, yet still hears
// a kinematic part that game code walks through it (a bot's hit box, carried
// by its parent), and rays find the part where the last step put it.
TEST_F(Binding, SleepingStaticTriggerHearsAKinematicPartWalkedThroughIt) {
  Ref<GameObject> zone = box("Fire", {0, 1, 0}, {2, 2, 2});
  zone->getComponent<BoxCollider>()->isTrigger = true;
  Ref<Journal> heard = zone->addComponent<Journal>();
  Ref<GameObject> walker = world.createObject("Walker");
  walker->transform().setPosition({-5, 0, 0});
  Ref<GameObject> part = world.createObject("HitBox", walker);
  part->transform().setLocalPosition({0, 1, 0});
  part->addComponent<BoxCollider>()->size = Vector3{0.5f};
  part->addComponent<Rigidbody>()->isKinematic = true;
  PhysicsSystem& physics = PhysicsSystem::of(world);
  // The walker goes from x = -5 to x = 5 in 0.2 m moves. The part is 0.5 wide and the zone spans
  // -1 to 1, so they overlap for many steps and cannot skip past each other. Only the parent is
  // moved; the part has to follow through the hierarchy.
  for (int i = 0; i <= 50; ++i) {
    walker->transform().setPosition({-5.0f + 0.2f * static_cast<float>(i), 0, 0});
    frames(1);
    if (i == 10) {
      // At x = -3 after this step: the part's bounds came along with it.
      const auto hit = physics.raycast({-3, 1, -5}, {0, 0, 1}, 10.0f);
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->gameObject, part);
    }
  }
  EXPECT_EQ(heard->count("trigger-enter:HitBox"), 1);
  EXPECT_EQ(heard->count("trigger-exit:HitBox"), 1);
}

// The template itself must own no collider in the physics world, while each copy gets a distinct
// handle as soon as it is instantiated and carries over the mass of 3.
TEST_F(Binding, TemplateCopiesGetTheirOwnColliders) {
  Ref<GameObject> prefab = world.createTemplate("Crate");
  prefab->addComponent<BoxCollider>()->size = {1, 1, 1};
  prefab->addComponent<Rigidbody>()->mass = 3.0f;
  // The rotation is written w first, so {1, 0, 0, 0} is no rotation.
  Ref<GameObject> a = world.instantiate("Crate", {0, 0, 5}, {1, 0, 0, 0});
  Ref<GameObject> b = world.instantiate("Crate", {0, 0, 9}, {1, 0, 0, 0});
  const ColliderHandle ha = a->getComponent<BoxCollider>()->handle();
  const ColliderHandle hb = b->getComponent<BoxCollider>()->handle();
  EXPECT_TRUE(ha);
  EXPECT_TRUE(hb);
  EXPECT_NE(ha, hb);
  EXPECT_FALSE(prefab->getComponent<BoxCollider>()->handle());
  EXPECT_EQ(PhysicsSystem::of(world).physics().mass(a->getComponent<Rigidbody>()->handle()), 3.0f);
}

TEST_F(Binding, IgnoredCollidersPassThroughEachOther) {
  Ref<GameObject> floor = ground();
  Ref<GameObject> crate = box("Crate", {0, 2, 0}, {1, 1, 1});
  crate->addComponent<Rigidbody>();
  // Set before the first step, so the pair never gets a chance to touch.
  ASSERT_TRUE(PhysicsSystem::of(world).ignoreCollision(*floor->getComponent<BoxCollider>(),
                                                       *crate->getComponent<BoxCollider>()));
  frames(50);
  // A crate held by the floor would rest at 0.5. One second of free fall from y = 2 ends near
  // -2.9, well under the bound.
  EXPECT_LT(crate->transform().position().y, -1.0f);
}

}  // namespace
}  // namespace zorn::physics

namespace zorn::physics {
namespace {

// The kinematic upper bone is a fixed support from which the dynamic lower bone swings. Switching
// off the upper body must remove the joint at once; switching it on again must bring a valid joint
// back by the next step.
TEST(BindingJoints, RagdollBonesHangTogetherAndRejoinAfterABodyReturns) {
  engine::World world;
  auto bone = [&](const char* name, Vector3 position, bool kinematic) {
    engine::Ref<engine::GameObject> object = world.createObject(name);
    object->transform().setPosition(position);
    object->addComponent<CapsuleCollider>()->direction = Axis::Z;
    object->getComponent<CapsuleCollider>()->radius = 0.1f;
    object->getComponent<CapsuleCollider>()->height = 1.0f;
    object->addComponent<Rigidbody>()->isKinematic = kinematic;
    return object;
  };
  engine::Ref<engine::GameObject> upper = bone("UpperArm", {0, 3, 0}, true);
  engine::Ref<engine::GameObject> lower = bone("LowerArm", {0, 3, 1.05f}, false);
  engine::Ref<CharacterJoint> elbow = lower->addComponent<CharacterJoint>();
  elbow->connectedBody = upper->getComponent<Rigidbody>();
  // Each capsule reaches 0.5 from its centre, so the upper ends at z = 0.5 and the lower starts at
  // 0.55. The anchor lands at 1.05 - 0.525 = 0.525, the middle of that gap.
  elbow->anchor = {0, 0, -0.525f};
  elbow->axis = {0, 0, 1};
  for (int i = 0; i < 100; ++i) world.step(0.02);
  ASSERT_TRUE(elbow->handle());
  const Vector3 hand = lower->transform().position();
  // However far the lower bone swings, its centre must stay 0.525 from the pivot, so the check
  // needs no knowledge of the angle.
  EXPECT_NEAR(engine::distance(hand, {0, 3, 0.525f}), 0.525f, 0.05f);

  // The upper bone leaves and comes back: the joint is made again.
  upper->getComponent<Rigidbody>()->setEnabled(false);
  EXPECT_FALSE(PhysicsSystem::of(world).physics().isValid(elbow->handle()));
  upper->getComponent<Rigidbody>()->setEnabled(true);
  // The bone has swung away from its starting pose. Position and rotation are both put back so
  // that its anchor lines up with the upper bone when the joint is rebuilt.
  lower->transform().setPosition({0, 3, 1.05f});
  lower->transform().setRotation({1, 0, 0, 0});
  world.step(0.02);
  // The handle is fetched from the component again, since the one checked above no longer names a
  // live joint.
  EXPECT_TRUE(PhysicsSystem::of(world).physics().isValid(elbow->handle()));
}

}  // namespace
}  // namespace zorn::physics

namespace zorn::physics {
namespace {

// Layer 9 is named by the test, before the physics system is first asked for; Water is found at 4
// without being named here.
TEST(BindingLayers, WorldLayerNamesCarryOverToPhysicsMasks) {
  engine::World world;
  world.setLayerName(9, "Players");
  const LayerTable& layers = PhysicsSystem::of(world).physics().layers();
  EXPECT_EQ(layers.layerOf("Players"), 9);
  EXPECT_EQ(layers.layerOf("Water"), 4);
}

}  // namespace
}  // namespace zorn::physics

namespace zorn::physics {
namespace {

// The same scene built in two worlds ends with the same transforms.
std::vector<Vector3> playScene() {
  // A new world for each call, so nothing carries over from one run to the next.
  engine::World world;
  engine::Ref<engine::GameObject> floor = world.createObject("Ground");
  floor->transform().setPosition({0, -0.5f, 0});
  floor->addComponent<BoxCollider>()->size = {40, 1, 40};
  std::vector<engine::Ref<engine::GameObject>> crates;
  for (int i = 0; i < 6; ++i) {
    engine::Ref<engine::GameObject> crate = world.createObject("Crate");
    // Each crate sits 1.1 above the last, leaving a 0.1 gap, and is shifted sideways. Crate 5
    // starts at (1.5, 6.0, 0.5). The leaning stack gives the solver many contacts whose order
    // could matter.
    crate->transform().setPosition({0.3f * i, 0.5f + 1.1f * i, 0.1f * i});
    crate->addComponent<BoxCollider>();
    crate->addComponent<Rigidbody>();
    crates.push_back(crate);
  }
  for (int frame = 0; frame < 120; ++frame) {
    // Halfway through, one second in, the blast is applied in creation order before that frame's
    // step, so both runs receive identical input.
    if (frame == 60) {
      for (auto& crate : crates) {
        crate->getComponent<Rigidbody>()->addExplosionForce(15.0f, {1, 0, 1}, 10.0f, 0.5f,
                                                            ForceMode::Impulse);
      }
    }
    world.step(1.0 / 60.0);
  }
  std::vector<Vector3> positions;
  // Creation order makes index i the same crate in both results.
  for (auto& crate : crates) positions.push_back(crate->transform().position());
  return positions;
}

TEST(BindingDeterminism, TwoWorldsFedTheSameFramesAgree) {
  const std::vector<Vector3> first = playScene();
  const std::vector<Vector3> second = playScene();
  ASSERT_EQ(first.size(), second.size());
  // Exact equality, with no tolerance: even a last-digit difference counts as lost determinism.
  // The size assert above keeps the indexing in range.
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << i;
}

}  // namespace
}  // namespace zorn::physics

namespace zorn::physics {
namespace {

// The trigger is added before the solid box on purpose: a body that simply took the first collider
// would ride the sphere.
TEST(BindingPickups, BodyRidesTheSolidColliderAndItsOwnTriggerStaysOut) {
  engine::World world;
  engine::Ref<engine::GameObject> floor = world.createObject("Ground");
  floor->transform().setPosition({0, -0.5f, 0});
  floor->addComponent<BoxCollider>()->size = {20, 1, 20};
  // A ground weapon: a pick-up sphere trigger first, then its solid box.
  engine::Ref<engine::GameObject> gun = world.createObject("GunPickup");
  gun->transform().setPosition({0, 2, 0});
  engine::Ref<SphereCollider> area = gun->addComponent<SphereCollider>();
  area->isTrigger = true;
  area->radius = 1.0f;
  gun->addComponent<BoxCollider>()->size = {0.8f, 0.2f, 0.3f};
  engine::Ref<Rigidbody> body = gun->addComponent<Rigidbody>();
  engine::Ref<Journal> journal = gun->addComponent<Journal>();
  for (int i = 0; i < 100; ++i) world.step(0.02);
  EXPECT_EQ(gun->getComponent<BoxCollider>()->attachedRigidbody(), body);
  // Half the box height of 0.2. The sphere of radius 1 reaches below the floor at this point, so
  // it must not hold the gun up.
  EXPECT_NEAR(gun->transform().position().y, 0.1f, 0.02f);  // resting on its box
  // The sphere and box overlap on the same object, yet neither may report the other. Lines about
  // the ground are allowed.
  for (const std::string& line : journal->lines)
    EXPECT_EQ(line.find("GunPickup"), std::string::npos);
}

}  // namespace
}  // namespace zorn::physics
