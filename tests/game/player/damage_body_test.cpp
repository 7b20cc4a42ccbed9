// The third-person body: shots find its hit boxes through a remote copy's
// capsule, team mates pass through each other's hit boxes, and at death it
// becomes a ragdoll that leaves the player object.

#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "tests/game/player/damage_fixture.h"

namespace zorn::game::testing {
namespace {

class DamageBodyTest : public DamageFixture {};

TEST_F(DamageBodyTest, TheBodyShowsOnRemoteCopiesOnlyAndShotsReachItsHitBoxes) {
  const TwoPlayers two = twoPlayersSpawned();
  DamagePeer& alice = two.alice;
  DamagePeer& bob = two.bob;

  // copyOf() takes the owner first and the viewer second, so own is Bob's player on his own client
  // and copy is the same player as Alice's client sees it.
  Ref<GameObject> own = copyOf(bob, bob);
  Ref<GameObject> copy = copyOf(bob, alice);
  ASSERT_TRUE(own && copy);
  EXPECT_FALSE(own->transform().find("Body")->gameObject().activeSelf());
  EXPECT_TRUE(copy->transform().find("Body")->gameObject().activeSelf());

  // Rays from Alice's eye height at the copy's head, chest and legs.
  struct Case {
    float height;  // above the capsule centre
    const char* part;
    float health;  // taken by one 10-point hit
  };
  World::Scope scope(*alice.world);
  physics::PhysicsSystem& physics = physics::PhysicsSystem::of(*alice.world);
  // Runs down with the table: 100 - 40 for the head leaves 60, - 15 for the chest leaves 45, - 10
  // for the leg leaves 35. The rows depend on this order, because the same player takes all three
  // hits.
  float expected = 100.0f;
  for (const Case& c : {Case{0.72f, "Head", 10.0f + 30.0f}, Case{0.3f, "Chest", 10.0f + 5.0f},
                        Case{-0.6f, "RightLeg", 10.0f}}) {
    SCOPED_TRACE(c.part);
    const Vector3 target = copy->transform().position() + Vector3{0.05f, c.height, 0.0f};
    // The ray starts 10 m out along x and may run 20 m, so the copy lies well within reach and is
    // met from the side.
    const Vector3 origin = target + Vector3{10.0f, 0.0f, 0.0f};
    std::optional<physics::PhysicsHit> hit = physics.raycast(origin, target - origin, 20.0f);
    ASSERT_TRUE(hit);
    // The capsule encloses the boxes, so a ray that stopped at the capsule would return an object
    // without this tag and without a ks_BodyPart.
    EXPECT_TRUE(hit->gameObject->compareTag(ks_BodyPartManager::HitBoxTag));
    if (c.height < 0.0f)  // either leg
      EXPECT_NE(hit->gameObject->name().find("Leg"), std::string::npos);
    else
      EXPECT_EQ(hit->gameObject->name(), c.part);
    Ref<ks_BodyPart> part = hit->gameObject->getComponent<ks_BodyPart>();
    ASSERT_TRUE(part);
    // The part is handed the bare 10 points and adds its own bonus on the way to the damage
    // manager: 30 for the head, 5 for the chest, nothing for a leg. The hit is dealt on Alice's
    // client, and the run below gives it time to reach Bob's and come back.
    part->GetDamage(10.0f, "Alice", DamageCause::Player, origin, 0);
    run(0.3);
    expected -= c.health;
    for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, expected);
  }
}

TEST_F(DamageBodyTest, TeamMatesCapsulesPassThroughEachOthersHitBoxes) {
  const TwoPlayers two = twoPlayersSpawned(Team::Delta);
  DamagePeer& alice = two.alice;
  DamagePeer& bob = two.bob;
  World::Scope scope(*alice.world);
  Ref<GameObject> copy = copyOf(bob, alice);
  Ref<ks_BodyPartManager> body = copy->getComponentInChildren<ks_BodyPartManager>();
  ASSERT_TRUE(body);
  ASSERT_EQ(body->HitBoxs.size(), 5u);
  // The call is made by hand, so the check below covers what it does with this list of boxes,
  // whatever the spawn has done before.
  body->IgnorePlayerCollider();
  physics::PhysicsWorld& world = physics::PhysicsSystem::of(*alice.world).physics();
  Ref<physics::Collider> capsule = alice.gm().OurPlayer->getComponent<physics::Collider>();
  for (const ks_BodyPartManager::Part& part : body->HitBoxs)
    EXPECT_TRUE(world.isIgnoringCollision(capsule->handle(), part.m_Collider->handle()))
        << part.name;
}

TEST_F(DamageBodyTest, ARemoteCopysRagdollLeavesThePlayerAndGoesTenSecondsLater) {
  const TwoPlayers two = twoPlayersSpawned();
  DamagePeer& alice = two.alice;
  DamagePeer& bob = two.bob;
  Ref<GameObject> copy = copyOf(bob, alice);
  Ref<ks_BodyPartManager> body = copy->getComponentInChildren<ks_BodyPartManager>();
  ASSERT_TRUE(body);
  // While the player lives its bones are kinematic, so physics does not move them; the same list
  // is checked again after death.
  for (const Ref<physics::Rigidbody>& bone : body->mRigidBody) EXPECT_TRUE(bone->isKinematic);

  // 110 points exceed the full 100 health, so a single hit kills.
  hit(alice, bob, 110.0f, 6);
  run(0.5);
  EXPECT_FALSE(copy);  // removed over the network
  // The manager outlives the copy it was found on because the body has been detached from it;
  // still parented, it would have gone with the player object.
  ASSERT_TRUE(body);
  EXPECT_TRUE(body->isDetached());
  EXPECT_EQ(body->transform().parent(), nullptr);
  for (const Ref<physics::Rigidbody>& bone : body->mRigidBody) EXPECT_FALSE(bone->isKinematic);
  // Brackets the ten seconds from both sides. The hit is 9.5 s old here and the body must still
  // exist; one second later, at 10.5 s, it must be gone.
  run(9.0);
  EXPECT_TRUE(body);
  run(1.0);
  EXPECT_FALSE(body);
}

TEST_F(DamageBodyTest, AuthoringABodyWithoutCollidersSaysSo) {
  // A world of its own, with no room or peers: only the authoring calls are under test.
  World world;
  World::Scope scope(world);
  Ref<GameObject> root = world.createObject("Player");
  Ref<GameObject> body = world.createObject("Body", root);
  Ref<ks_BodyPartManager> manager = body->addComponent<ks_BodyPartManager>();
  manager->AddScript();
  EXPECT_TRUE(h_.log.contains("Hit box List is empty, get hit box before"));
  manager->GetAllCollider();
  EXPECT_TRUE(h_.log.contains("This transform no have colliders in children's"));

  // With the authored body: five tagged hit boxes pointing at the root's manager.
  AddPlayerBody(*root);
  // Nothing else in this test adds a damage manager to the root, so finding one shows that
  // AddPlayerBody put it there.
  Ref<ks_PlayerDamageManager> damage = root->getComponent<ks_PlayerDamageManager>();
  ASSERT_TRUE(damage);
  std::vector<Ref<ks_BodyPart>> parts = root->getComponentsInChildren<ks_BodyPart>(true);
  ASSERT_EQ(parts.size(), 5u);
  int heads = 0;
  for (const Ref<ks_BodyPart>& part : parts) {
    EXPECT_EQ(part->HealtScript, damage);
    EXPECT_TRUE(part->compareTag("BodyPart"));
    heads += part->TakeHeatShot ? 1 : 0;
  }
  EXPECT_EQ(heads, 1);
}

}  // namespace
}  // namespace zorn::game::testing
