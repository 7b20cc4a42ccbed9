// A body of three jointed bones released onto the ground: it falls, the
// bones' objects follow their bodies, it settles with the joints holding,
// and a push from far away is capped.

#include "platform/physics/ragdoll.h"

#include <gtest/gtest.h>

#include "platform/engine/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace zorn::physics {
namespace {

using engine::GameObject;
using engine::Ref;

// Builds a pelvis, chest and head chain above a floor, each bone a child of the one below it and
// jointed to it. Tests start with the bones kinematic and begin the fall through release().
class RagdollTest : public ::testing::Test {
 protected:
  // Declared ahead of the members that use it: body is created from world during construction, and
  // members initialise in declaration order.
  engine::World world;
  Ref<GameObject> body = world.createObject("Body");
  Ref<Ragdoll> ragdoll;
  Ref<GameObject> pelvis, chest, head;

  // The position is in world space even though the object has a parent, so the heights in SetUp
  // are measured from the ground.
  Ref<GameObject> bone(const char* name, Vector3 position, Ref<GameObject> parent) {
    Ref<GameObject> object = world.createObject(name, parent);
    object->transform().setPosition(position);
    Ref<BoxCollider> box = object->addComponent<BoxCollider>();
    box->size = {0.3f, 0.4f, 0.2f};
    Ref<Rigidbody> rigid = object->addComponent<Rigidbody>();
    // Held still and weightless until released; the falls in the tests depend on release() undoing
    // both.
    rigid->isKinematic = true;
    rigid->useGravity = false;
    rigid->mass = 5.0f;
    return object;
  }

  void SetUp() override {
    Ref<GameObject> floor = world.createObject("Ground");
    floor->transform().setPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->size = {100, 1, 100};
    body->transform().setPosition({0, 1, 0});
    pelvis = bone("Pelvis", {0, 1.0f, 0}, body);
    chest = bone("Chest", {0, 1.45f, 0}, pelvis);
    head = bone("Head", {0, 1.9f, 0}, chest);
    // The bones are 0.45 apart and 0.4 tall. The anchor lies half the spacing below the chest, at
    // 1.45 - 0.225 = 1.225, midway between the pelvis top at 1.2 and the chest bottom at 1.25.
    jointBones(chest->getComponent<Rigidbody>(), pelvis->getComponent<Rigidbody>(),
               {0, -0.225f, 0});
    jointBones(head->getComponent<Rigidbody>(), chest->getComponent<Rigidbody>(), {0, -0.225f, 0});
    ragdoll = body->addComponent<Ragdoll>();
    // Comes last, when the three bones and their joints exist to be collected.
    ragdoll->collectBones();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step(0.02);
  }
};

TEST_F(RagdollTest, KinematicBonesStandUntilReleasedThenFallAndSettleJoined) {
  ASSERT_EQ(ragdoll->bones.size(), 3u);
  frames(20);
  EXPECT_NEAR(head->transform().position().y, 1.9f, 1e-4f);
  EXPECT_FALSE(ragdoll->isReleased());

  ragdoll->release(Vector3{0.0f, 0.0f, 5.0f});
  EXPECT_TRUE(ragdoll->isReleased());
  frames(10);
  EXPECT_GT(head->transform().position().z, 0.05f) << "pushed along +Z";
  EXPECT_FALSE(ragdoll->isSettled());
  // With the ten before, 250 steps or five seconds since release.
  frames(240);
  EXPECT_TRUE(ragdoll->isSettled());
  for (const Ref<GameObject>& part : {pelvis, chest, head}) {
    EXPECT_LT(part->transform().position().y, 0.5f) << part->name() << " lies on the ground";
    EXPECT_GT(part->transform().position().y, 0.0f) << part->name() << " not through it";
  }
  // The joints hold the bones together.
  EXPECT_LT(engine::distance(head->transform().position(), chest->transform().position()), 0.6f);
  // Joined centres started 0.45 apart; 0.6 allows some give but not a separated joint.
  EXPECT_LT(engine::distance(chest->transform().position(), pelvis->transform().position()), 0.6f);
}

TEST_F(RagdollTest, AReleasedBodySleepsOnceStillAndAHitWakesIt) {
  ragdoll->release(Vector3{0.0f, 0.0f, 5.0f});
  frames(10);
  EXPECT_FALSE(pelvis->getComponent<Rigidbody>()->isSleeping()) << "still falling";
  // Down in about a second, asleep half a second after it lies still (Bullet
  // alone would wait two seconds more).
  frames(100);
  for (const Ref<GameObject>& part : {pelvis, chest, head})
    EXPECT_TRUE(part->getComponent<Rigidbody>()->isSleeping()) << part->name();
  const Vector3 lying = head->transform().position();
  frames(50);
  // Exact equality over a further second: a sleeping bone must not drift at all.
  EXPECT_EQ(head->transform().position(), lying);

  Ref<Rigidbody> hit = head->getComponent<Rigidbody>();
  hit->wakeUp();
  // 20 N s would give a lone 5 kg head 4 m/s, or 0.4 m in these five steps. The chest and pelvis
  // take a share, hence the much lower bound.
  hit->addForce(Vector3{0.0f, 0.0f, 20.0f}, ForceMode::Impulse);
  frames(5);
  EXPECT_GT(head->transform().position().z, lying.z + 0.05f);
  EXPECT_FALSE(hit->isSleeping());
}

TEST_F(RagdollTest, AHugePushIsCappedAndANonFiniteOneIsIgnored) {
  // Set before release(), which is where the push is applied.
  ragdoll->maxImpulse = 10.0f;
  ragdoll->release(Vector3{1e9f, 0.0f, 0.0f});
  world.step(0.02);
  // 10 N s on a 5 kg bone: at most some 2 m/s, joined bones share it.
  for (const Ref<Rigidbody>& part : ragdoll->bones) EXPECT_LT(glm::length(part->velocity()), 3.0f);

  // Takes the bones out of free motion so the same ragdoll can be released a second time.
  ragdoll->setKinematic(true);
  ragdoll->release(Vector3{std::nanf(""), 0.0f, 0.0f});
  world.step(0.02);
  // Every bone is checked because a NaN in one body could spread to the others through the joints.
  for (const Ref<Rigidbody>& part : ragdoll->bones) {
    EXPECT_TRUE(engine::mathf::isFinite(part->velocity()));
  }
}

}  // namespace
}  // namespace zorn::physics
