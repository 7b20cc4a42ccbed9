// The third-person body of a remote player: movement and weapon state into
// the animator, reactions on their layers, feet planted by IK while standing,
// the step sound picked from its surface list.

#include <gtest/gtest.h>

#include <cmath>

#include "game/config/AnimatorContent.h"
#include "game/core/Noises.h"
#include "game/player/FootSteps.h"
#include "game/player/ks_PlayerAnimations.h"
#include "game/player/ks_PlayerIK.h"
#include "platform/anim/animator.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"

namespace zorn::game::testing {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

// A body built by hand over a flat floor, with no network: tests pass the streamed state straight
// to the components. Member order matters, since the scope makes the world current before the root
// is created, and both the scope and the references are destroyed before the world.
class PlayerBody : public ::testing::Test {
 protected:
  engine::World world;
  engine::World::Scope scope{world};
  Ref<GameObject> root = world.createObject("Player");
  Ref<anim::Animator> animator;
  Ref<ks_PlayerAnimations> body;
  Ref<ks_PlayerIK> ik;
  Ref<GameObject> aim;

  PlayerBody() {
    world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    Ref<GameObject> floor = world.createObject("Floor");
    // The box is 1 high and centred at -0.5, which puts its top at y = 0, the height the feet are
    // measured from.
    floor->transform().setPosition({0, -0.5f, 0});
    floor->addComponent<physics::BoxCollider>()->size = {40, 1, 40};
    root->transform().setPosition({0, 1, 0});
    Ref<GameObject> model = world.createObject("Body", root);
    world.createObject("Head", model)->transform().setLocalPosition({0, 0.72f, 0});
    Ref<GameObject> chest = world.createObject("Chest", model);
    world.createObject("LeftHand", chest);
    world.createObject("RightHand", chest);
    for (const char* leg : {"LeftLeg", "RightLeg"}) {
      Ref<GameObject> thigh = world.createObject(leg, model);
      // With the root at y = 1, each foot hangs at 1 - 0.55 - 0.43 = 0.02, just above the floor
      // and within reach of planting.
      thigh->transform().setLocalPosition({0, -0.55f, 0});
      world.createObject(std::string(leg) == "LeftLeg" ? "LeftFoot" : "RightFoot", thigh)
          ->transform()
          .setLocalPosition({0, -0.43f, 0.05f});
    }
    animator = model->addComponent<anim::Animator>();
    animator->setController(WorldAnimatorController(kPlayerAnimator));
    body = model->addComponent<ks_PlayerAnimations>();
    ik = model->addComponent<ks_PlayerIK>();
    aim = world.createObject("Aim");
    // Almost level with the head at 1.72 and 10 units ahead, so the look-at has a target straight
    // in front.
    aim->transform().setPosition({0, 1.7f, 10});
    ik->Target = aim;
    // One frame lets the new components start before a test calls them.
    frames(1);
  }
  // Steps of a sixtieth of a second, so 60 frames make one second.
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step(1.0 / 60.0);
  }
};

TEST_F(PlayerBody, TheStreamedMovementAndWeaponStateDriveTheAnimator) {
  ASSERT_NE(animator->controller(), nullptr);
  body->SetRemoteInputs(PlayerState::Running, true, {0, 0, 6}, 9);
  // A full second gives the parameters and the state change time to settle; Vertical is allowed
  // 0.05 where Speed gets 1e-4.
  frames(60);
  EXPECT_NEAR(animator->getFloat("Speed"), 6.0f, 1e-4f);
  EXPECT_NEAR(animator->getFloat("Vertical"), 6.0f, 0.05f);
  EXPECT_NEAR(animator->getFloat("Horizontal"), 0.0f, 1e-4f);
  EXPECT_EQ(animator->getInteger("UpperState"), 1) << "aimed fire shows as firing";
  EXPECT_EQ(animator->currentState(0), "Run");

  // The second argument is the ground contact: false must reach isGround and bring up Fall. The
  // last one, 2, passes through unchanged, unlike the 9 above, which becomes 1.
  body->SetRemoteInputs(PlayerState::Jumping, false, {0, 0, 0}, 2);
  frames(30);
  EXPECT_FALSE(animator->getBool("isGround"));
  EXPECT_EQ(animator->currentState(0), "Fall");
  EXPECT_EQ(animator->getInteger("UpperState"), 2);

  // The stream may carry anything: the body shows it finite and bounded.
  body->SetRemoteInputs(PlayerState::Running, true, {std::nanf(""), 0, 0}, 0);
  // One component that is not a number clears the whole velocity. It is read without a frame in
  // between, so the input is checked as it arrives, not at the next update.
  EXPECT_EQ(body->velocity, Vector3{0.0f});
  body->SetRemoteInputs(PlayerState::Running, true, {0, 0, 1e9f}, 0);
  // The limit applies to the length of the vector; the small margin is for float rounding.
  EXPECT_LE(engine::magnitude(body->velocity), kPlayerShownSpeedLimit + 1e-3f);
}

TEST_F(PlayerBody, FireHitAndBlockReactionsPlayOnTheirLayers) {
  struct FireCase {
    GunType type;
    const char* state;
  };
  for (const FireCase& c :
       {FireCase{GunType::Machinegun, "RifleFire"}, FireCase{GunType::Pistol, "PistolFire"},
        FireCase{GunType::Knife, "FireKnife"}, FireCase{GunType::Sniper, "Aim"}}) {
    // Each case starts from Aim, so a state left by the previous weapon cannot pass for the new
    // one. For the sniper this is also the expected state: firing must not leave another one on
    // this layer.
    animator->play("Aim", 1);
    body->PlayFireAnimation(c.type);
    // Read without stepping the world, so the fire state must be entered at once and not through a
    // timed transition.
    EXPECT_EQ(animator->currentState(1), c.state);
  }
  body->OnGetHit();
  // The test does not fix which side the hit plays on, so either is accepted.
  EXPECT_TRUE(animator->currentState(2) == "Right Hit" || animator->currentState(2) == "Left Hit");

  body->SetNetworkWeapon(3);
  EXPECT_EQ(animator->getInteger("GunType"), 3);
  body->OnWeaponBlock(true);
  // A blocked weapon shows as -1 in place of its type. Unblocking has to bring back 3 without
  // another SetNetworkWeapon call, so the body must remember the type while blocked.
  EXPECT_EQ(animator->getInteger("GunType"), -1);
  body->OnWeaponBlock(false);
  EXPECT_EQ(animator->getInteger("GunType"), 3);
}

TEST_F(PlayerBody, StandingFeetArePlantedOnTheGroundAndMovingOnesAreFree) {
  frames(5);
  const anim::IkFrame& frame = animator->ikFrame();
  for (anim::IkGoal foot : {anim::IkGoal::LeftFoot, anim::IkGoal::RightFoot}) {
    EXPECT_FLOAT_EQ(frame.goal(foot).positionWeight, 1.0f);
    // The floor's top is at 0, so the height of a planted foot is simply TerrainOffset.
    EXPECT_NEAR(frame.goal(foot).position.y, ik->TerrainOffset, 0.02f);
  }
  EXPECT_FLOAT_EQ(frame.lookAt.weight, ik->Weight);
  // Without a third-person gun to hold the hands are free.
  EXPECT_FLOAT_EQ(frame.goal(anim::IkGoal::LeftHand).positionWeight, 0.0f);

  body->SetRemoteInputs(PlayerState::Walking, true, {0, 0, 2}, 0);
  // Two frames are enough for both weights to reach exactly 0: the feet are released without a
  // slow fade, which would drag them along the ground.
  frames(2);
  for (anim::IkGoal foot : {anim::IkGoal::LeftFoot, anim::IkGoal::RightFoot}) {
    EXPECT_FLOAT_EQ(animator->ikFrame().goal(foot).positionWeight, 0.0f);
    EXPECT_FLOAT_EQ(animator->ikFrame().goal(foot).rotationWeight, 0.0f);
  }
}

TEST_F(PlayerBody, AWalkingRemoteCopysStridesAreFootstepsBotsHearSoundOrNot) {
  // No game data: the step sounds are off, the strides still count.
  body->SetRemoteInputs(PlayerState::Running, true, {0, 0, 5}, 0);
  // The test never moves the root, so the strides must come from the streamed velocity alone.
  frames(60);
  const std::vector<Noises::Noise>& heard =
      world.local<Noises>().Recent(static_cast<float>(world.time().time()));
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().kind, Noises::Kind::Footstep);
  // The noise belongs to the player's root object, not to the model below it that carries the
  // animation component.
  EXPECT_EQ(heard.back().source.get(), root.get());

  // Forgets the strides made so far; one still recent would otherwise be taken for a step of the
  // idle body.
  world.local<Noises>() = Noises{};
  body->SetRemoteInputs(PlayerState::Idle, true, {0, 0, 0}, 0);
  frames(60);
  EXPECT_TRUE(world.local<Noises>().Recent(static_cast<float>(world.time().time())).empty());
}

TEST(FootSteps, AListPlaysWhatItHasAndNeverTheSameClipTwiceInARow) {
  // The fixed seed makes the 50 picks below the same on every run.
  engine::Random random(7);
  std::vector<std::string> none;
  // An empty list gives no clip at all, so callers have to check the result before using it.
  EXPECT_FALSE(NextFootStep(none, random));
  std::vector<std::string> one{"step"};
  // A single clip has to repeat, as there is no other to choose.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextFootStep(one, random), "step");
  std::vector<std::string> three{"a", "b", "c"};
  std::string last = "a";  // slot 0: the one heard last
  for (int i = 0; i < 50; ++i) {
    // The same vector goes into every call because the order of the list itself remembers the last
    // clip; a fresh copy each time would lose that.
    const std::optional<std::string> next = NextFootStep(three, random);
    ASSERT_TRUE(next);
    EXPECT_NE(*next, last);
    last = *next;
  }
}

}  // namespace
}  // namespace zorn::game::testing
