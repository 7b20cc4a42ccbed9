// Weapon feel on the local player: the recoil pivot tilts up while fire is
// held and settles when it is released; the automatic-fire aid fills its bar
// over an enemy, fires, and starts empty after every death.

#include "game/weapons/ks_AutoWeaponFire.h"
#include "game/weapons/ks_Recoil.h"
#include "platform/physics/collider.h"
#include "tests/game/weapons/gun_fixture.h"

namespace zorn::game::testing {
namespace {

// The angle is measured from zero, so an Euler x of 355 reads as -5 and an upward tilt can be
// compared as a small negative number.
float Pitch(const engine::Transform& t) {
  return engine::mathf::deltaAngle(0.0f, t.localEulerAngles().x);
}

TEST_F(GunWorld, HoldingFireTiltsTheRecoilPivotUpAndReleasingSettlesIt) {
  spawn(
      {kRifle},
      [](int, ks_Gun& g) {
        g.RecoilAmount = 5.0f;
        g.RecoilSpeed = 8.0f;
      },
      true);
  run(1.0);
  Ref<ks_Recoil> recoil = player->getComponentInChildren<ks_Recoil>();
  ASSERT_TRUE(recoil && recoil->m_Transform);
  const engine::Transform& pivot = recoil->m_Transform->transform();
  // Recoil turns the pivot and not the holder itself, so the holder follows only as long as it is
  // the pivot's child.
  EXPECT_EQ(recoil->transform().parent(), &pivot) << "the holder hangs on the pivot";
  input().PressFire();
  run(1.0);
  // A RecoilAmount of 5 shows up as -5 degrees, because a negative turn about x points up.
  EXPECT_NEAR(Pitch(pivot), -5.0f, 0.3f) << "up by MaxRecoil";
  input().ReleaseFire();
  run(2.0);
  EXPECT_NEAR(Pitch(pivot), 0.0f, 0.05f);
}

class AutoFire : public GunWorld {
 protected:
  Ref<ks_AutoWeaponFire> aid;
  Ref<GameObject> eye;
  Ref<GameObject> enemy;

  // The game data flag has to be set before the aid is added, since an aid created with the flag
  // off disables itself. The enemy's box is centred 10 m down the z axis, straight ahead of the
  // unturned eye.
  AutoFire() {
    data->AutoWeaponFire = true;
    eye = world.createObject("Eye");
    Ref<engine::Camera> camera = eye->addComponent<engine::Camera>();
    enemy = world.createObject("Bot");
    enemy->setTag("AI");
    enemy->transform().setPosition({0, 0, 10});
    enemy->addComponent<physics::BoxCollider>()->size = {1, 2, 1};
    aid = world.createObject("AutoWeaponFire")->addComponent<ks_AutoWeaponFire>();
    aid->PlayerCamera = camera;
    step();
  }
  // Frames polled until the aid says fire.
  int framesToFire(int most = 200) {
    // Each pass steps first and asks afterwards, so the result counts from 1, and -1 means the aid
    // held its fire for all the frames. Charge left by an earlier call carries over into the next.
    for (int frame = 1; frame <= most; ++frame) {
      step();
      if (aid->Fire()) return frame;
    }
    return -1;
  }
};

TEST_F(AutoFire, TheBarFillsOverAnEnemyForOneSecondThenEveryFrameFires) {
  EXPECT_NEAR(framesToFire(), 60, 2);
  step();
  EXPECT_TRUE(aid->Fire());
  // Looking away for less than the grace keeps the full bar.
  eye->transform().setEulerAngles({0, 90, 0});
  // Turned 90 degrees about y, the eye looks along x and the enemy on the z axis is out of view. A
  // full bar alone does not fire.
  step();
  EXPECT_FALSE(aid->Fire());
  eye->transform().setEulerAngles({0, 0, 0});
  // One frame back on the enemy is enough; a bar that had emptied would need about 60 more.
  step();
  EXPECT_TRUE(aid->Fire());
}

TEST_F(AutoFire, EveryDeathEmptiesTheBarEvenRightAfterAShot) {
  ASSERT_GT(framesToFire(), 0);
  // The aid resets inside the event itself, as the checks below run before another step.
  ks_EventHandler::OnLocalPlayerDeath().Raise();
  EXPECT_FLOAT_EQ(aid->waitTime, 0.0f);
  EXPECT_FALSE(aid->HitSome);
  step();
  EXPECT_FALSE(aid->Fire()) << "the next life starts charging";
  // One of the 60 charging frames was spent by the step above, which leaves 59.
  EXPECT_NEAR(framesToFire(), 59, 2);
}

TEST_F(AutoFire, AGrenadeNeverFiresAndAKnifeOnlyReachesThreeMetres) {
  ks_EventHandler::OnChangeWeapon().Raise(kGrenade);
  // Ninety frames are half as many again as a full charge takes, so -1 means refused and not still
  // charging.
  EXPECT_EQ(framesToFire(90), -1);
  ks_EventHandler::OnChangeWeapon().Raise(kKnife);
  EXPECT_EQ(framesToFire(90), -1);
  // The box is 1 m deep, so its near face is now 2 m away, within the knife's reach.
  enemy->transform().setPosition({0, 0, 2.5f});
  EXPECT_GT(framesToFire(), 0);
}

TEST_F(AutoFire, SwitchedOffInTheGameDataItDisablesItself) {
  data->AutoWeaponFire = false;
  // The fixture's own aid was created while the flag was on, so a second one is needed to see the
  // check made on creation.
  Ref<ks_AutoWeaponFire> off = world.createObject("Off")->addComponent<ks_AutoWeaponFire>();
  EXPECT_FALSE(off->enabled());
}

}  // namespace
}  // namespace zorn::game::testing

#include "game/player/PlayerAssembly.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/weapons/ks_GunBob.h"

namespace zorn::game::testing {
namespace {

class GunBobWorld : public GunWorld {
 protected:
  Ref<ks_GunBob> bob;
  Ref<ks_FirstPersonController> walker;
  GunBobWorld() {
    Ref<GameObject> floor = world.createObject("Floor");
    // A box 1 m thick centred at -0.5 has its top at y = 0, the ground the walker stands on.
    floor->transform().setPosition({0, -0.5f, 0});
    floor->addComponent<physics::BoxCollider>()->size = {200, 1, 200};
    world.registerTemplate("Walker", [](GameObject& root) {
      AssemblePlayer(root);
      AddWeaponRoot(root);
    });
    Ref<GameObject> root = world.instantiate("Walker", {0, 1.1f, 0}, engine::quat::identity);
    walker = root->getComponent<ks_FirstPersonController>();
    bob = root->getComponentInChildren<ks_GunBob>();
    run(1.0);
  }
};

TEST_F(GunBobWorld, WalkingSwaysTheHolderAndStepsAlternateFeetOncePerHalfSway) {
  ASSERT_TRUE(bob && walker);
  // The settling second in the constructor may already have played sounds, so only the difference
  // from this count is compared.
  const int before = walker->m_AudioSource->oneShotCount();
  keys().setAxis("Vertical", 1.0f);
  std::vector<bool> feet;
  bool last = bob->rightFoot;
  float lowest = 0.0f, highest = 0.0f;
  for (int frame = 0; frame < 240; ++frame) {
    step();
    // The assignment inside the call records the new foot and remembers it in one go, so a foot
    // held over many frames is listed once.
    if (bob->rightFoot != last) feet.push_back(last = bob->rightFoot);
    lowest = std::min(lowest, bob->transform().localPosition().y);
    highest = std::max(highest, bob->transform().localPosition().y);
  }
  EXPECT_GT(walker->VelocityMagnitude, 1.0f);
  ASSERT_GE(feet.size(), 2u);
  for (std::size_t i = 1; i < feet.size(); ++i) EXPECT_NE(feet[i], feet[i - 1]);
  EXPECT_EQ(walker->m_AudioSource->oneShotCount() - before, static_cast<int>(feet.size()));
  EXPECT_GT(highest - lowest, 0.01f) << "the holder sways";
}

TEST_F(GunBobWorld, NoIdleSpeedStopsTheBobAtItsMidpoint) {
  bob->idleBobbingSpeed = 0.0f;
  run(0.1);  // the step already chosen still moves the phase once
  // The timer is cleared only after the short run; cleared before it, the leftover phase step
  // would leave it off zero.
  bob->timer = 0.0f;
  run(2.0);
  EXPECT_FLOAT_EQ(bob->timer, 0.0f);
  EXPECT_LT(engine::distance(bob->transform().localPosition(), bob->midpoint), 1e-3f);
}

}  // namespace
}  // namespace zorn::game::testing
