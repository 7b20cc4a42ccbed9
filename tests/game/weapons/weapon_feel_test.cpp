// Weapon feel on the local player: the recoil pivot tilts up while fire is
// held and settles when it is released; the automatic-fire aid fills its bar
// over an enemy, fires, and starts empty after every death.

#include "game/weapons/ks_AutoWeaponFire.h"
#include "game/weapons/ks_Recoil.h"
#include "platform/physics/collider.h"
#include "tests/game/weapons/gun_fixture.h"

namespace zorn::game::testing {
namespace {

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
  EXPECT_EQ(recoil->transform().parent(), &pivot) << "the holder hangs on the pivot";
  input().PressFire();
  run(1.0);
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
  step();
  EXPECT_FALSE(aid->Fire());
  eye->transform().setEulerAngles({0, 0, 0});
  step();
  EXPECT_TRUE(aid->Fire());
}

TEST_F(AutoFire, EveryDeathEmptiesTheBarEvenRightAfterAShot) {
  ASSERT_GT(framesToFire(), 0);
  ks_EventHandler::OnLocalPlayerDeath().Raise();
  EXPECT_FLOAT_EQ(aid->waitTime, 0.0f);
  EXPECT_FALSE(aid->HitSome);
  step();
  EXPECT_FALSE(aid->Fire()) << "the next life starts charging";
  EXPECT_NEAR(framesToFire(), 59, 2);
}

TEST_F(AutoFire, AGrenadeNeverFiresAndAKnifeOnlyReachesThreeMetres) {
  ks_EventHandler::OnChangeWeapon().Raise(kGrenade);
  EXPECT_EQ(framesToFire(90), -1);
  ks_EventHandler::OnChangeWeapon().Raise(kKnife);
  EXPECT_EQ(framesToFire(90), -1);
  enemy->transform().setPosition({0, 0, 2.5f});
  EXPECT_GT(framesToFire(), 0);
}

TEST_F(AutoFire, SwitchedOffInTheGameDataItDisablesItself) {
  data->AutoWeaponFire = false;
  Ref<ks_AutoWeaponFire> off = world.createObject("Off")->addComponent<ks_AutoWeaponFire>();
  EXPECT_FALSE(off->enabled());
}

}  // namespace
}  // namespace zorn::game::testing
