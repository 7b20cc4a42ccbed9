// Firing by type: the fire-rate clock, what each shot spends and sends, the
// burst's overdraw, the grenade throw, the fire-mode switch, and the gun
// staying quiet while the chat is open or after the round.

#include <algorithm>

#include "game/player/ks_CameraShaker.h"
#include "tests/game/weapons/gun_fixture.h"

namespace zorn::game::testing {
namespace {

// Hold and PressOnce send the same input, one press kept down for the row's frames, and differ in
// how many frames the rows give them. PressEachFrame releases after each frame, so every frame
// brings a new press.
enum class Trigger { Hold, PressEachFrame, PressOnce };

struct RateCase {
  const char* name;
  int gunId;
  Trigger trigger;
  int frames;  // frames of trigger input, then 1.5 s to let routines finish
  int shots;   // fire messages (one per pellet)
  int spent;   // magazine bullets
  int pooled;  // bullets taken from the pool
};

class GunRate : public GunWorld, public ::testing::WithParamInterface<RateCase> {};

TEST_P(GunRate, ShotsSpentAndSentFollowTheClock) {
  const RateCase& c = GetParam();
  // A reload would refill the magazine and spoil the before-and-after difference, so it is
  // switched off and the magazine holds more than the 54 rounds of the hungriest row.
  spawn({c.gunId}, [](int, ks_Gun& g) {
    g.bulletsPerClip = 100;
    g.AutoReload = false;
  });
  run(2.0);  // the clock is idle well past one interval
  const int before = gun().bulletsLeft;

  switch (c.trigger) {
    case Trigger::Hold:
      input().PressFire();
      step(c.frames);
      input().ReleaseFire();
      break;
    case Trigger::PressEachFrame:
      // Presses inside the fire interval are dropped, not queued. Over 0.95 s the pistol fires at
      // 0, 0.25, 0.5 and 0.75 s, four shots, while the sniper's 1.3 s interval leaves room for
      // one.
      pressEachFrame(c.frames);
      break;
    case Trigger::PressOnce:
      input().PressFire();
      step(c.frames);
      input().ReleaseFire();
      break;
  }
  run(1.5);

  EXPECT_EQ(static_cast<int>(sync->fired.size()), c.shots);
  EXPECT_EQ(before - gun().bulletsLeft, c.spent);
  // Counted separately from the messages because the knife sends one without taking a bullet from
  // the pool.
  EXPECT_EQ(bullets(), c.pooled);
}

// 0.95 s of input at 60 frames per second.
INSTANTIATE_TEST_SUITE_P(
    EveryType, GunRate,
    ::testing::Values(
        // First shot on the press, then one per 0.1 s.
        RateCase{"MachinegunHeld", kRifle, Trigger::Hold, 57, 10, 10, 10},
        // 0.01 s interval, shorter than the 1/60 s frame: one or two shots a
        // frame, one per interval over the 0.45 s held (and the first).
        RateCase{"FastMachinegunHeld", kSmg, Trigger::Hold, 27, 46, 46, 46},
        RateCase{"PistolHeldFiresOnce", kPistol, Trigger::Hold, 57, 1, 1, 1},
        RateCase{"PistolPressedEachFrame", kPistol, Trigger::PressEachFrame, 57, 4, 4, 4},
        RateCase{"SniperPressedEachFrame", kSniper, Trigger::PressEachFrame, 57, 1, 1, 1},
        // Ten pellets, ten messages, one shell.
        RateCase{"ShotgunPressedOnce", kShotgun, Trigger::PressOnce, 1, 10, 1, 10},
        RateCase{"BurstPressedOnce", kBurst, Trigger::PressOnce, 1, 3, 3, 3},
        // Knife: one stab, no ammunition, no bullet.
        RateCase{"KnifePressedOnce", kKnife, Trigger::PressOnce, 1, 1, 0, 0}),
    [](const auto& param) { return std::string(param.param.name); });

class HeldFireAtFrameRate : public GunWorld, public ::testing::WithParamInterface<int> {};

// A 0.065 s gun held for 6.5 s fires its hundred shots (and the first on the
// press) whether the frames are shorter or longer than its interval.
TEST_P(HeldFireAtFrameRate, KeepsTheWeaponsRate) {
  const int fps = GetParam();
  data->AllWeapons[kSmg].FireRate = 0.065f;
  spawn({kSmg}, [](int, ks_Gun& g) {
    g.bulletsPerClip = 1000;
    g.AutoReload = false;
  });
  const double frame = 1.0 / fps;
  step(fps, frame);
  input().PressFire();
  step(fps * 13 / 2, frame);
  input().ReleaseFire();
  EXPECT_NEAR(static_cast<int>(sync->fired.size()), 101, 1);
}

INSTANTIATE_TEST_SUITE_P(FramesPerSecond, HeldFireAtFrameRate, ::testing::Values(10, 12, 30, 60));

TEST_F(GunWorld, AFastGunSpendsSeveralBulletsInOneFrame) {
  spawn({kSmg}, [](int, ks_Gun& g) { g.bulletsPerClip = 100; });
  run(1.0);
  input().PressFire();
  int most = 0;
  for (int frame = 0; frame < 20; ++frame) {
    const int before = gun().bulletsLeft;
    step();
    // Keeps the largest drop within a single frame; a total over the 20 frames could not tell two
    // shots in one frame from one shot in each of two.
    most = std::max(most, before - gun().bulletsLeft);
  }
  EXPECT_GE(most, 2);
}

TEST_F(GunWorld, AThreeShotBurstOnTheLastBulletOverdrawsAndTheReloadFillsTheMagazine) {
  spawn({kBurst});
  run(1.0);
  gun().bulletsLeft = 1;
  // Set after the first second because the gun turns its authored clip count into loose bullets
  // when it starts; from then on this field is the reserve of single bullets.
  gun().numberOfClips = 60;
  input().PressFire();
  input().ReleaseFire();
  run(1.2);
  EXPECT_EQ(sync->fired.size(), 3u);
  // The burst runs to its end once begun: 1 - 3 = -2. The reload takes 2.5 s, so it has not yet
  // refilled the magazine at this point.
  EXPECT_EQ(gun().bulletsLeft, -2);
  run(3.0);  // the reload asked for on the empty magazine completes
  EXPECT_EQ(gun().bulletsLeft, 30);
  // The overdrawn bullets are paid from the reserve: filling from -2 to 30 costs 32, which leaves
  // 28.
  EXPECT_EQ(gun().numberOfClips, 60 - 32);
}

TEST_F(GunWorld, AnEmptyMagazineClicksAndFiresNothing) {
  spawn({kPistol}, [](int, ks_Gun& g) { g.AutoReload = false; });
  run(1.0);
  gun().bulletsLeft = 0;
  Ref<audio::AudioSource> source = gun().Source;
  // Other sounds may have played by now, so the dry click is measured as an increase of one.
  const int clicks = source->oneShotCount();
  input().PressFire();
  step();
  EXPECT_TRUE(sync->fired.empty());
  EXPECT_EQ(source->oneShotCount(), clicks + 1);
  EXPECT_EQ(source->lastOneShot(), "dry");
}

TEST_F(GunWorld, AGrenadeIsThrownAfterItsDelayAndTheLauncherReloads) {
  spawn({kGrenade}, [](int, ks_Gun& g) {
    g.bulletsPerClip = 1;
    g.numberOfClips = 2;
    g.grenade = "grenade";
  });
  run(2.0);
  EXPECT_EQ(gun().numberOfClips, 2);  // the Bullets model: 2 x 1
  input().PressFire();
  input().ReleaseFire();
  run(0.8);
  // The throw is bracketed between 0.8 s and 0.9 s after the press. The gun counts as firing
  // throughout the delay, and the bullet is gone once the grenade has left.
  EXPECT_EQ(thrown(), 0);
  EXPECT_TRUE(gun().isFiring);
  run(0.1);
  EXPECT_EQ(thrown(), 1);
  EXPECT_EQ(sync->grenades, 1);
  EXPECT_EQ(gun().bulletsLeft, 0);
  EXPECT_FALSE(gun().isFiring);
  run(1.5);  // Reload(0) after the throw, then the weapon's reload time
  EXPECT_EQ(gun().bulletsLeft, 1);
  EXPECT_EQ(gun().numberOfClips, 1);
  EXPECT_EQ(bullets(), 0);  // projectiles are made fresh, not pooled
}

TEST_F(GunWorld, AGrenadeWaitsOutTwiceItsFireInterval) {
  spawn({kGrenade}, [](int, ks_Gun& g) {
    // Five grenades in the magazine keep a reload from delaying the later throws, so only the
    // clock can refuse a press.
    g.bulletsPerClip = 5;
    g.grenade = "grenade";
  });
  run(2.0);
  input().PressFire();
  run(1.5);
  input().PressFire();  // 1.5 s after the first: the clock says now + 1 s + 1 s
  run(1.5);
  // The press at 1.5 s falls inside the 2 s wait and is lost. Had it been accepted, its grenade
  // would have been out by now, as the throw delay is under 0.9 s. The press at 3 s is past the
  // wait and succeeds.
  EXPECT_EQ(thrown(), 1);
  input().PressFire();
  run(1.5);
  EXPECT_EQ(thrown(), 2);
}

struct ModeCase {
  GunType from;
  bool canAuto, canSemi, canSingle;
  GunType to;
  const char* label;
};

class FireModeSwitch : public GunWorld, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FireModeSwitch, BWritesTheSharedRecordAndClicks) {
  const ModeCase& c = GetParam();
  // The type lives in the weapon table, not in the gun, so the starting mode is written there
  // before the gun is spawned.
  data->AllWeapons[kRifle].Type = c.from;
  spawn({kRifle}, [&](int, ks_Gun& g) {
    g.CanAuto = c.canAuto;
    g.CanSemi = c.canSemi;
    g.CanSingle = c.canSingle;
  });
  step();
  const int clicks = gun().Source->oneShotCount();
  tap(engine::KeyCode::B);
  EXPECT_EQ(data->AllWeapons[kRifle].Type, c.to);
  EXPECT_EQ(gun().Source->oneShotCount(), clicks + 1);
  EXPECT_EQ(hud->fireType, c.label);
}

// The rows describe a cycle, Machinegun to Burst to Pistol and back to Machinegun, in which a mode
// the gun does not allow is skipped. Burst with no single fire therefore goes straight to
// Machinegun.
INSTANTIATE_TEST_SUITE_P(
    Table, FireModeSwitch,
    ::testing::Values(ModeCase{GunType::Burst, true, true, true, GunType::Pistol, "SINGLE"},
                      ModeCase{GunType::Burst, true, true, false, GunType::Machinegun, "AUTO"},
                      ModeCase{GunType::Pistol, true, true, true, GunType::Machinegun, "AUTO"},
                      ModeCase{GunType::Pistol, false, true, true, GunType::Burst, "SEMI"},
                      ModeCase{GunType::Machinegun, true, true, true, GunType::Burst, "SEMI"},
                      ModeCase{GunType::Machinegun, true, false, true, GunType::Pistol, "SINGLE"},
                      // Nothing selectable: the type stays, the click still sounds.
                      ModeCase{GunType::Machinegun, false, false, false, GunType::Machinegun,
                               "AUTO"}));

TEST_F(GunWorld, TheFireModeLabelNamesEveryType) {
  const std::pair<int, const char*> cases[] = {
      {kRifle, "AUTO"},    {kBurst, "SEMI"}, {kPistol, "SINGLE"}, {kShotgun, "SINGLE"},
      {kSniper, "SINGLE"}, {kGrenade, "--"}, {kKnife, "--"}};
  std::vector<int> ids;
  for (const auto& [id, label] : cases) ids.push_back(id);
  // Guns are spawned in the order of the table, so guns[i] belongs to cases[i]. All are put away
  // before each draw, so the first gun, already active after spawn(), is drawn anew as well.
  spawn(ids);
  for (std::size_t i = 0; i < guns.size(); ++i) {
    for (const Ref<ks_Gun>& g : guns) g->gameObject().setActive(false);
    guns[i]->gameObject().setActive(true);
    EXPECT_EQ(hud->fireType, cases[i].second) << guns[i]->Info->Name;
  }
}

TEST_F(GunWorld, TheSwitchedModeOutlivesTheGun) {
  spawn({kRifle});
  step();
  tap(engine::KeyCode::B);
  world.destroy(player);
  step();
  // spawn() appends to this list and gun() returns its first entry, so without the clear the last
  // check would look at the destroyed gun. The new rifle starts in Burst because the key press
  // changed the table, which outlives the player.
  guns.clear();
  spawn({kRifle});
  step();
  EXPECT_EQ(gun().Type(), GunType::Burst);
}

TEST_F(GunWorld, WhileChattingNothingFiresAndAimingHolds) {
  spawn({kRifle});
  run(1.0);
  data->isChating = true;
  input().isAim = true;
  // The button stays down when the chat closes, and the machinegun fires in the very next frame
  // without a new press. The held aim takes effect in that frame too.
  input().PressFire();
  run(0.5);
  EXPECT_TRUE(sync->fired.empty());
  EXPECT_FALSE(gun().isAimed);
  data->isChating = false;
  step();
  EXPECT_FALSE(sync->fired.empty());
  EXPECT_TRUE(gun().isAimed);
}

TEST_F(GunWorld, AfterTheRoundEndsTheGunIsFrozen) {
  spawn({kRifle, kPistol});
  run(1.0);
  // Raised before any input, so the trigger, the aim and the reload key all arrive at a gun that
  // has already been stopped.
  ks_EventHandler::OnRoundEndEvent();
  input().PressFire();
  input().isAim = true;
  tap(engine::KeyCode::R);
  run(0.5);
  EXPECT_TRUE(sync->fired.empty());
  EXPECT_FALSE(gun().isAimed);
  EXPECT_FALSE(gun().m_enable);
}

TEST_F(GunWorld, BulletsStartAtTheCameraWithTheWeaponRootsRotation) {
  spawn({kPistol});
  run(1.0);
  // The shot's own shake would move the camera after the bullet left it.
  player->getComponentInChildren<ks_CameraShaker>()->setEnabled(false);
  input().PressFire();
  step();
  Ref<GameObject> bullet = gun().instancedBullet;
  ASSERT_TRUE(bullet);
  const Vector3 camera = gun().PlayerCamera->transform().position();
  EXPECT_NEAR(engine::distance(bullet->transform().position(), camera), 0.0f, 1e-4f);
  EXPECT_EQ(gun().BulletSettings.WeaponID, kPistol);
  EXPECT_EQ(gun().BulletSettings.WeaponName, "Pistol");
  EXPECT_FLOAT_EQ(gun().BulletSettings.LifeTime, 60.0f);
  EXPECT_EQ(hud->shots, 1);
}

}  // namespace
}  // namespace zorn::game::testing

namespace zorn::game::testing {
namespace {

TEST_F(GunWorld, PuttingAwayMidBurstOrMidThrowLeavesTheGunReadyToFireAgain) {
  spawn({kBurst, kGrenade}, [](int id, ks_Gun& g) {
    if (id == kGrenade) g.grenade = "grenade";
  });
  run(2.0);
  input().PressFire();
  input().ReleaseFire();
  step();
  ASSERT_TRUE(gun(0).isBursting);
  // Puts the gun away one frame into the burst, with isBursting still set. If that flag survived,
  // the redrawn gun would take itself to be in a burst and the next press would fail.
  gun(0).gameObject().setActive(false);
  gun(0).gameObject().setActive(true);
  run(0.5);
  // Drops the messages of the interrupted burst, so the three counted below belong to the new one.
  sync->fired.clear();
  input().PressFire();
  input().ReleaseFire();
  run(1.2);
  EXPECT_EQ(sync->fired.size(), 3u);

  gun(0).gameObject().setActive(false);
  gun(1).gameObject().setActive(true);
  run(2.0);
  input().PressFire();
  step();
  ASSERT_TRUE(gun(1).grenadeFired);
  gun(1).gameObject().setActive(false);
  gun(1).gameObject().setActive(true);
  // Outlasts the grenade's doubled interval of 2 s. The first throw was cut off one frame into its
  // delay, so the single grenade counted at the end is the second one.
  run(2.5);
  input().PressFire();
  run(1.0);
  EXPECT_EQ(thrown(), 1);
}

TEST_F(GunWorld, AWeaponRecordWithoutAFireIntervalStillAdvancesItsClock) {
  data->AllWeapons[kRifle].FireRate = 0.0f;
  // A clock that moved on by an interval of zero would stay behind forever and keep firing within
  // one frame. The magazine of 1000 is far above the limit of 100 shots, so passing shows that the
  // clock advances, not that the bullets ran out.
  spawn({kRifle}, [](int, ks_Gun& g) { g.bulletsPerClip = 1000; });
  run(1.0);
  input().PressFire();
  step(2);
  EXPECT_GT(sync->fired.size(), 0u);
  EXPECT_LE(sync->fired.size(), 100u);
}

TEST_F(GunWorld, AnUnknownTypeFiresNothingAndIsLogged) {
  spawn({kPistol});
  run(1.0);
  // The record is changed under a gun that is already drawn, which works because the gun reads its
  // type from the table. No frame runs before the checks: the press itself picks the firing
  // routine and logs the warning.
  data->AllWeapons[kPistol].Type = static_cast<GunType>(9);
  engine::LogCapture log;
  input().PressFire();
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "Unknown gun type"));
  EXPECT_TRUE(sync->fired.empty());
}

}  // namespace
}  // namespace zorn::game::testing
