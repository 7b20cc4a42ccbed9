// Reloading in both ammunition models, the automatic reload after a shot, the
// per-bullet reload with its cancel, and ammunition kits.

#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/WeaponClips.h"
#include "game/weapons/ks_WeaponAnimation.h"
#include "tests/game/weapons/gun_fixture.h"

namespace zorn::game::testing {
namespace {

// A shotgun model's per-shell clips: a 0.3 s start, one shell every 0.5 s,
// a 0.3 s end.
WeaponClipSet ShellClips() {
  WeaponClipSet set;
  set.Clips = {{"Start", 0.3f, anim::WrapMode::Default, {}},
               {"Insert", 0.25f, anim::WrapMode::Default, {}},
               {"After", 0.3f, anim::WrapMode::Default, {}}};
  set.StartReloadAnim = "Start";
  set.InsertAnim = "Insert";
  set.AfterReloadAnim = "After";
  // Half speed stretches the 0.25 s insert clip to 0.5 s per shell, the step the shotgun tests
  // count in.
  set.InsertSpeed = 0.5f;
  return set;
}

// Common start for the reload tests: one drawn gun with an exact magazine and reserve, and
// automatic reload off so that only the test starts one.
class GunReload : public GunWorld {
 protected:
  void armed(AmmunitionType model, int left, int spare, int gunId = kRifle) {
    // Set before the spawn, where the bullet model turns authored clips into rounds. The left and
    // spare counts are written afterwards for the same reason: a spare of 10 stays 10 instead of
    // becoming 300.
    data->AmmoType = model;
    spawn({gunId}, [](int, ks_Gun& g) { g.AutoReload = false; });
    run(0.5);
    gun().bulletsLeft = left;
    gun().numberOfClips = spare;
  }
};

struct MoveCase {
  const char* name;
  AmmunitionType model;
  // The spare count is in rounds for the bullet model and in magazines for the clip model.
  int left, spare;
  int leftAfter, spareAfter;
};

class ReloadMoves : public GunReload, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ReloadMoves, TheMagazineTakesWhatTheModelAllows) {
  const MoveCase& c = GetParam();
  armed(c.model, c.left, c.spare);
  tap(engine::KeyCode::R);
  // Just past the 0.2 s between the request and the reload itself; the rifle's 2 s reload time
  // runs from there.
  run(0.25);
  EXPECT_TRUE(gun().isReloading);
  run(2.0);  // the weapon's reload time
  EXPECT_FALSE(gun().isReloading);
  EXPECT_EQ(gun().bulletsLeft, c.leftAfter);
  EXPECT_EQ(gun().numberOfClips, c.spareAfter);
  EXPECT_TRUE(gun().CanFire);
}

// The bullet model moves the smaller of what is missing and what is spare. With 5 of 30 loaded, 25
// are missing: 10 spare give 15 and 0, 100 spare give 30 and 75.
INSTANTIATE_TEST_SUITE_P(
    BothModels, ReloadMoves,
    ::testing::Values(MoveCase{"TenSpareTwentyFiveMissing", AmmunitionType::Bullets, 5, 10, 15, 0},
                      MoveCase{"HundredSpareTwentyFiveMissing", AmmunitionType::Bullets, 5, 100, 30,
                               75},
                      // The seven left in the old magazine are lost; one magazine paid.
                      MoveCase{"ClipsDiscardTheOldMagazine", AmmunitionType::Clips, 7, 3, 30, 2}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(GunReload, TheClipsModelPaysWhenTheReloadStarts) {
  armed(AmmunitionType::Clips, 7, 3);
  tap(engine::KeyCode::R);
  run(0.25);
  // The magazine is paid for at the start but filled only at the end, so an interrupted reload is
  // already paid and must not be charged again.
  EXPECT_EQ(gun().numberOfClips, 2);
  EXPECT_EQ(gun().bulletsLeft, 7);
}

TEST_F(GunReload, PressingTwiceWithinTheRequestDelayReloadsOnce) {
  armed(AmmunitionType::Clips, 7, 3);
  tap(engine::KeyCode::R);
  input().PressReload();
  tap(engine::KeyCode::R);
  // Long enough for a second reload to have shown itself: it would have taken another magazine and
  // left 1.
  run(3.0);
  EXPECT_EQ(gun().numberOfClips, 2);
  EXPECT_EQ(gun().bulletsLeft, 30);
}

TEST_F(GunReload, ASwitchMidReloadResumesOnTheNextDrawAndPaysOnce) {
  armed(AmmunitionType::Clips, 7, 3);
  tap(engine::KeyCode::R);
  run(1.0);
  ASSERT_TRUE(gun().isReloading);
  // Putting the gun away stops the running reload but keeps inReloadMode, which is what makes the
  // next draw start it again.
  gun().gameObject().setActive(false);
  EXPECT_TRUE(gun().inReloadMode);
  EXPECT_FALSE(gun().isReloading);
  run(1.0);
  gun().gameObject().setActive(true);
  run(0.15);
  EXPECT_FALSE(gun().isReloading);  // still the 0.2 s request delay
  run(0.1);
  EXPECT_TRUE(gun().isReloading);
  // The resumed reload takes its full 2 s again; the second already spent before the switch does
  // not count.
  run(2.0);
  EXPECT_EQ(gun().bulletsLeft, 30);
  EXPECT_EQ(gun().numberOfClips, 2);
  EXPECT_FALSE(gun().inReloadMode);
}

TEST_F(GunReload, NoSpareAmmunitionChangesNothingAndLetsTheGunFireAgain) {
  armed(AmmunitionType::Bullets, 12, 0);
  input().PressReload();  // m_CanReload refuses: no spare
  EXPECT_FALSE(gun().isReloadPending());
  // Skips the check that PressReload makes, so the gun is held back for the delay and then finds
  // nothing to load. It has to give CanFire back, or a gun with 12 rounds left could not shoot.
  gun().Reload(0.2f);  // asked anyway (as the grenade launcher does)
  step();
  EXPECT_FALSE(gun().CanFire);
  run(0.25);
  EXPECT_EQ(gun().bulletsLeft, 12);
  EXPECT_EQ(gun().numberOfClips, 0);
  EXPECT_TRUE(gun().CanFire);
  EXPECT_TRUE(gun().m_CanFire());
}

struct AutoCase {
  const char* name;
  int gunId;
  float delay;
};

class AutomaticReload : public GunWorld, public ::testing::WithParamInterface<AutoCase> {};

TEST_P(AutomaticReload, StartsAfterTheTypesDelay) {
  const AutoCase& c = GetParam();
  spawn({c.gunId});
  run(2.0);
  // A single round, so the one shot empties the magazine and sets off the automatic reload.
  gun().bulletsLeft = 1;
  input().PressFire();
  const float fired = now();
  while (!gun().isReloading && now() - fired < 2.0f) step();
  input().ReleaseFire();
  EXPECT_EQ(gun().bulletsLeft, 0);
  EXPECT_GE(now() - fired, c.delay - 1e-3f);
  // The upper bound allows for the start being seen only at a frame's end. The wait above gives up
  // after 2 s, so a reload that never starts fails here instead of hanging.
  EXPECT_LE(now() - fired, c.delay + 2.5f * static_cast<float>(kFrame));
}

INSTANTIATE_TEST_SUITE_P(ByType, AutomaticReload,
                         ::testing::Values(AutoCase{"Machinegun", kRifle, 0.2f},
                                           AutoCase{"Pistol", kPistol, 0.2f},
                                           AutoCase{"Shotgun", kShotgun, 0.45f + 0.3f},
                                           AutoCase{"Sniper", kSniper, 0.45f + 0.2f}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(GunWorld, WithoutAutomaticReloadAnEmptyGunWaitsForTheButton) {
  spawn({kPistol}, [](int, ks_Gun& g) { g.AutoReload = false; });
  run(1.0);
  gun().bulletsLeft = 1;
  input().PressFire();
  // Far longer than the pistol's 0.2 s automatic delay, so a reload would have shown by now.
  run(1.0);
  EXPECT_EQ(gun().bulletsLeft, 0);
  EXPECT_FALSE(gun().isReloading);
  input().PressReload();
  run(2.0);
  EXPECT_EQ(gun().bulletsLeft, 30);
}

class ShotgunInsert : public GunWorld {
 protected:
  // Leaves 2 of 8 shells loaded and 20 spare, so a full reload inserts six. The animation is kept
  // so that a test can read its cancel flag.
  ShotgunInsert() {
    spawn({kShotgun}, [this](int, ks_Gun& g) {
      g.bulletsPerClip = 8;
      g.AutoReload = false;
      animation = AddWeaponAnimation(g, ShellClips());
    });
    run(1.0);
    gun().bulletsLeft = 2;
    gun().numberOfClips = 20;
  }
  Ref<ks_WeaponAnimation> animation;
};

TEST_F(ShotgunInsert, InsertsTheMissingShellsOneByOne) {
  tap(engine::KeyCode::R);
  // Request delay, start clip and a 0.05 s margin, which puts each later check just after a shell
  // has gone in.
  run(0.2 + 0.3 + 0.05);
  EXPECT_TRUE(gun().isReloading);
  for (int shells = 3; shells <= 8; ++shells) {
    run(0.5);
    EXPECT_EQ(gun().bulletsLeft, shells);
  }
  // Six shells went in one at a time, so 20 spare become 14. The reload still counts as running
  // until the end clip is over.
  EXPECT_EQ(gun().numberOfClips, 14);
  EXPECT_TRUE(gun().isReloading);
  run(0.35);
  EXPECT_FALSE(gun().isReloading);
  EXPECT_TRUE(gun().CanFire);
}

TEST_F(ShotgunInsert, AFirePressEndsTheReloadAfterTheShellBeingInserted) {
  tap(engine::KeyCode::R);
  // Two shells are in, 2 to 4, and the third is 0.1 s under way. The cancel lets that one finish,
  // giving 5 loaded and 17 spare.
  run(0.2 + 0.3 + 0.5 * 2 + 0.1);
  ASSERT_EQ(gun().bulletsLeft, 4);
  input().PressFire();  // asks to cancel; fires nothing while reloading
  input().ReleaseFire();
  EXPECT_TRUE(sync->fired.empty());
  run(0.5);
  EXPECT_EQ(gun().bulletsLeft, 5);
  run(0.35);
  EXPECT_FALSE(gun().isReloading);
  EXPECT_FALSE(animation->cancelReload);
  EXPECT_EQ(gun().numberOfClips, 17);
  run(1.0);
  input().PressFire();
  // One shotgun press reports ten shots to the sync but uses a single shell.
  EXPECT_EQ(sync->fired.size(), 10u);
  EXPECT_EQ(gun().bulletsLeft, 4);
}

// ---------------------------------------------------------------- kits

struct KitCase {
  const char* name;
  AmmunitionType model;
  int gunId;
  int spare;
  int bullets, clips, projectiles;
  int spareAfter;
  const char* notice;  // empty: none
};

class AmmunitionKit : public GunWorld, public ::testing::WithParamInterface<KitCase> {};

TEST_P(AmmunitionKit, AddsByModelAndType) {
  const KitCase& c = GetParam();
  data->AmmoType = c.model;
  // The cap binds only the clip model; the bullet case goes far beyond it.
  spawn({c.gunId}, [](int, ks_Gun& g) { g.maxNumberOfClips = 10; });
  step();
  gun().numberOfClips = c.spare;
  ks_EventHandler::OnAmmo(c.bullets, c.clips, c.projectiles);
  EXPECT_EQ(gun().numberOfClips, c.spareAfter);
  if (*c.notice == '\0') {
    EXPECT_TRUE(hud->notices.empty());
  } else {
    ASSERT_EQ(hud->notices.size(), 1u);
    EXPECT_EQ(hud->notices[0], c.notice);
  }
}

// Clips: 8 plus 5 stops at 10, and 12 already held stays 12. Bullets: 15 plus 2 magazines of 30
// add 75, so 400 becomes 475. A grenade takes only the projectile count, 1 plus 2, and a knife
// takes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, AmmunitionKit,
    ::testing::Values(
        KitCase{"ClipsUpToTheCap", AmmunitionType::Clips, kRifle, 8, 15, 5, 1, 10, ""},
        KitCase{"ClipsBelowTheCap", AmmunitionType::Clips, kRifle, 3, 15, 2, 1, 5, ""},
        KitCase{"ClipsNeverLowered", AmmunitionType::Clips, kRifle, 12, 15, 5, 1, 12, ""},
        KitCase{"BulletsWithoutLimit", AmmunitionType::Bullets, kRifle, 400, 15, 2, 1, 475,
                "+75 Rifle Bullets"},
        KitCase{"GrenadesTakeProjectiles", AmmunitionType::Bullets, kGrenade, 1, 15, 2, 2, 3,
                "+2 Grenade"},
        KitCase{"KnifeIgnoresKits", AmmunitionType::Bullets, kKnife, 5, 15, 2, 1, 5, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(GunWorld, OnlyTheDrawnGunTakesKitAmmunition) {
  spawn({kRifle, kPistol});
  step();
  // Without a manager the fixture draws only the first gun, so the pistol stays inactive and must
  // miss the kit.
  const int holstered = gun(1).numberOfClips;
  const int drawn = gun(0).numberOfClips;
  ks_EventHandler::OnAmmo(10, 0, 0);
  EXPECT_EQ(gun(0).numberOfClips, drawn + 10);
  EXPECT_EQ(gun(1).numberOfClips, holstered);
}

TEST_F(GunWorld, TheBulletsModelCountsSpareMagazinesAsBullets) {
  spawn({kRifle});
  EXPECT_EQ(gun().bulletsLeft, 30);
  EXPECT_EQ(gun().numberOfClips, 150);
  // Converts back to whole magazines: 5 authored clips of 30 are held as 150 rounds, and 150 / 30
  // is 5.
  EXPECT_EQ(gun().GetCompactClips(), 5);
}

TEST_F(GunWorld, TheLauncherShowsItsProjectileWhileReloadingAnEmptyMagazine) {
  spawn({kGrenade}, [&](int, ks_Gun& g) {
    g.bulletsPerClip = 1;
    g.grenade = "grenade";
    g.OnAmmoLauncher.push_back(world.createObject("Loaded", g.gameObject().ref()));
  });
  run(2.0);
  Ref<GameObject> loaded = gun().OnAmmoLauncher[0];
  input().PressFire();
  while (gun().bulletsLeft > 0 && now() < 5.0f) step();
  step();  // thrown: empty, the reload not yet started
  EXPECT_FALSE(loaded->activeSelf());
  // Half way through the 1 s reload the projectile is visible again, although the magazine is
  // filled only at the end.
  run(0.5);  // reloading
  EXPECT_TRUE(loaded->activeSelf());
  run(1.0);
  EXPECT_EQ(gun().bulletsLeft, 1);
  // The network is told once when the launcher empties and once when the reload shows the
  // projectile, with no repeats.
  EXPECT_EQ(sync->launcherShown, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace zorn::game::testing
