// The bot's body animation follows its agent: movement parameters from the
// agent's velocity, the head looking at the target, hit reactions, and the
// ragdoll at death pushed away from the damage.

#include "game/bots/ks_AIAnimation.h"

#include <cmath>

#include "game/bots/ks_AIHitBox.h"
#include "platform/physics/character_joint.h"
#include "platform/physics/collider.h"
#include "platform/physics/ragdoll.h"
#include "platform/physics/rigidbody.h"
#include "tests/game/bots/agent_fixture.h"

namespace zorn::game::testing {
namespace {

// Parts go into mRigidBody and HitBoxes in the same loop, chest first, so index 0 is the chest and
// index 1 the head in both lists. The tests below rely on that order and on the mass of 10.
class BotAnimation : public AgentFixture {
 protected:
  Ref<ks_AIAnimation> body;
  Ref<anim::Animator> model;
  Ref<GameObject> chest, head;

  BotAnimation() {
    Ref<GameObject> floor = world.createObject("Floor");
    // The box is 1 high and centred at -0.5, so the floor's top lies at y = 0, the level the
    // fallen chest is compared with.
    floor->transform().setPosition({0, -0.5f, 0});
    floor->addComponent<physics::BoxCollider>()->size = {140, 1, 140};
    Ref<GameObject> modelObject = world.createObject("Model", agent->gameObject().ref());
    model = modelObject->addComponent<anim::Animator>();
    model->setController(WorldAnimatorController(kBotAnimator));
    chest = world.createObject("Body", modelObject);
    chest->transform().setLocalPosition({0, 0.75f, 0});
    head = world.createObject("Head", modelObject);
    head->transform().setLocalPosition({0, 1.65f, 0});
    body = modelObject->addComponent<ks_AIAnimation>();
    for (const Ref<GameObject>& part : {chest, head}) {
      part->addComponent<physics::BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
      Ref<physics::Rigidbody> rigid = part->addComponent<physics::Rigidbody>();
      rigid->useGravity = false;
      rigid->isKinematic = true;
      rigid->mass = 10.0f;
      body->mRigidBody.push_back(rigid);
      body->HitBoxes.push_back(part->addComponent<ks_AIHitBox>());
    }
    // Runs after both lists are filled, so the first frame already sees both parts.
    step(1);
  }
};

TEST_F(BotAnimation, MovementParametersFollowTheAgentsVelocity) {
  ASSERT_TRUE(body->AI);
  EXPECT_TRUE(body->mRigidBody[0]->isKinematic) << "bones ride along while alive";
  // The agent's velocity as the master's navigation or the stream leaves it.
  agent->setEnabled(false);
  agent->transform().setEulerAngles({0, 90, 0});  // facing +X
  // Speed is the length, sqrt(9 + 1) = 3.16. With the body facing +X, the 3 along X is forward and
  // the 1 along Z points to its left, hence -1.
  agent->vel = {3.0f, 0.0f, 1.0f};
  // Vertical closes its gap at 10 per second, so 1.5 s leaves less than e^-15 of it, far below the
  // 0.01 tolerance.
  run(1.5);
  EXPECT_NEAR(model->getFloat("Speed"), std::sqrt(10.0f), 1e-4f);
  EXPECT_NEAR(model->getFloat("Vertical"), 3.0f, 0.01f) << "forward in the body's frame";
  EXPECT_NEAR(model->getFloat("Horizontal"), -1.0f, 0.01f) << "+Z is to its left";
  EXPECT_TRUE(model->getBool("isGround"));
  EXPECT_EQ(model->currentState(0), "Walk");

  agent->vel = Vector3{0.0f};
  const float before = model->getFloat("Vertical");
  // A single frame separates the two kinds of parameter: Speed drops to 0 at once while Vertical
  // has only begun to fall. With a frame of 0.02 s, for example, 3.0 would become 2.4.
  step(1);
  EXPECT_FLOAT_EQ(model->getFloat("Speed"), 0.0f);
  // Toward 0 at 10 per second of frame time.
  EXPECT_NEAR(model->getFloat("Vertical"), before * (1.0f - 10.0f * static_cast<float>(kFrame)),
              1e-3f);
}

TEST_F(BotAnimation, TheTurnIsMeasuredEverySecondFrameAndSmoothed) {
  agent->setEnabled(false);
  std::vector<float> raw;
  for (int frame = 1; frame <= 6; ++frame) {
    // The yaw is absolute and grows by 3 degrees a frame. A turn measured over two frames instead
    // of one would read 6 and fail below.
    agent->transform().setEulerAngles({0, 3.0f * static_cast<float>(frame), 0});
    step(1);
    raw.push_back(body->motion.turnSpeed);
  }
  // Measured over the last frame on every other frame, 0 in between.
  int measured = 0;
  for (float turn : raw) {
    EXPECT_TRUE(turn == 0.0f || std::abs(turn - 3.0f) < 1e-3f) << turn;
    measured += turn != 0.0f ? 1 : 0;
  }
  // Six frames hold three measured ones whether the first falls on an odd or an even frame.
  EXPECT_EQ(measured, 3);
  // The animator's value must lie strictly between the two raw readings, 0 and 3, which a copied
  // raw value would not.
  EXPECT_GT(model->getFloat("Turn"), 0.0f);
  EXPECT_LT(model->getFloat("Turn"), 3.0f);
}

TEST_F(BotAnimation, AStreamedVelocityIsShownOnlyFiniteAndWithinARunnersSpeed) {
  for (const Vector3 streamed : {Vector3{std::nanf(""), 0, 1}, Vector3{0, 0, 1e6f}}) {
    agent->vel = streamed;
    // Called directly instead of through step, so the enabled agent gets no frame in which to
    // replace vel before it is read.
    body->OnUpdate();
    EXPECT_TRUE(engine::mathf::isFinite(body->velocity));
    EXPECT_LE(engine::magnitude(body->velocity), kBotShownSpeedLimit + 1e-3f);
  }
}

TEST_F(BotAnimation, TheHeadLooksAtTheTargetAndHitsPlayOnTheHitLayer) {
  step(2);
  EXPECT_FLOAT_EQ(model->ikFrame().lookAt.weight, 0.0f) << "no target: the head is free";
  PlaceTarget(10.0f, 90.0f);
  run(1.5);
  EXPECT_FLOAT_EQ(model->ikFrame().lookAt.weight, 1.0f);
  EXPECT_LT(engine::distance(model->ikFrame().lookAt.position, target->transform().position()),
            0.1f);

  body->OnGetHit();
  const std::string_view hit = model->currentState(2);
  // No step lies between the call and this check, so OnGetHit has to change the state itself.
  // Either side is accepted.
  EXPECT_TRUE(hit == "Right Hit" || hit == "Left Hit") << hit;
  run(1.0);
  EXPECT_EQ(model->currentState(2), "Empty");
}

TEST_F(BotAnimation, AtDeathTheBonesFallAwayFromTheDamageAndSettle) {
  const Vector3 start = chest->transform().position();
  // The damage point is 3 m behind the chest on Z at the same height, so a push away from it is
  // along +Z.
  body->Ragdolled(start + Vector3{0, 0, -3});  // shot from behind
  EXPECT_FALSE(model->enabled());
  EXPECT_FALSE(body->mRigidBody[0]->isKinematic);
  // A short run first, to see the push before the fall and the settling of the next 4 s.
  run(0.3);
  EXPECT_GT(chest->transform().position().z, start.z + 0.02f) << "pushed forward";
  run(4.0);
  EXPECT_LT(chest->transform().position().y, start.y) << "fell";
  EXPECT_GT(chest->transform().position().y, 0.0f) << "on the floor, not through it";
  EXPECT_TRUE(body->getComponent<physics::Ragdoll>()->isSettled());
}

TEST_F(BotAnimation, AKillerFarAwayDoesNotFlingTheBody) {
  // An impulse that grew with the distance would be enormous at 1e7 m.
  body->Ragdolled(chest->transform().position() + Vector3{0, 0, -1e7f});
  step(2);
  // An impulse on a mass of 10 changes the speed by a tenth of it, hence the limit divided by 10.
  // The extra 1 m/s leaves room for what two frames add.
  for (const Ref<physics::Rigidbody>& bone : body->mRigidBody)
    EXPECT_LT(engine::magnitude(bone->velocity()), kBotRagdollImpulseLimit / 10.0f + 1.0f);
}

TEST_F(BotAnimation, MoreHitBoxesThanBonesAreWarnedOnceAndSkipped) {
  engine::LogCapture log;
  // Three hit boxes now face two bones, so index 2 has no body to act on.
  body->HitBoxes.push_back(body->HitBoxes.front());
  body->Ragdolled(Vector3{0.0f});
  body->Ragdolled(Vector3{0.0f});
  EXPECT_EQ(log.entries().size(), 1u);
  // The surplus box must not keep the real bones from being released, so the last valid one is
  // checked.
  EXPECT_FALSE(body->mRigidBody[1]->isKinematic);
}

}  // namespace
}  // namespace zorn::game::testing
