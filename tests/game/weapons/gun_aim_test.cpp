// Spread growth and bounds by frame time, the aim transition of pose and field
// of view, and the knife's centre ray.

#include "game/player/ks_BodyPart.h"
#include "game/weapons/AIDamage.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "tests/game/weapons/gun_fixture.h"

namespace zorn::game::testing {
namespace {

// One run of the trigger: firingFrames held, then idleFrames released. `spread` is the value
// expected after both phases, while base and max are the gun's own limits at that moment.
struct AimSpreadCase {
  const char* name;
  int gunId;
  bool aim;
  bool crouch;
  int firingFrames;
  int idleFrames;
  float spread;
  float base, max;  // bounds while the case runs
};

class Spread : public GunWorld, public ::testing::WithParamInterface<AimSpreadCase> {};

TEST_P(Spread, GrowsWhileFiringAndFallsBackWithinItsBounds) {
  const AimSpreadCase& c = GetParam();
  spawn({c.gunId}, [](int, ks_Gun& g) {
    // A large magazine without automatic reload keeps a reload from cutting into the frames being
    // counted.
    g.bulletsPerClip = 500;
    g.AutoReload = false;
    g.spreadPerSecond = 12.0f;
    g.decreaseSpreadPerSec = 30.0f;
  });
  hud->crouch = c.crouch;
  input().isAim = c.aim;
  run(2.0);
  input().FireDown = true;  // held: every type counts as firing while it is held
  step(c.firingFrames);
  input().FireDown = false;
  step(c.idleFrames);
  // Six frames from 1 give 1 + 6 * 0.2 = 2.2; forty would give 9 and stop at 4; three idle frames
  // then give 4 - 3 * 0.5 = 2.5. Crouched, the start is 0.5 and six half steps give 0.5 + 6 * 0.1
  // = 1.1.
  EXPECT_NEAR(gun().spread, c.spread, 1e-4f);
  // Aiming changes the bounds themselves, but crouching does not: a crouched spread may rest at
  // 0.5 while baseSpread still reads 1.
  EXPECT_FLOAT_EQ(gun().baseSpread, c.base);
  EXPECT_FLOAT_EQ(gun().maxSpread, c.max);
}

// Authored bounds 1..4, +12 per second of fire, -30 per second idle: 0.2 and
// 0.5 per 1/60 s frame; idle frames before the trigger leave the spread at the
// lower bound.
INSTANTIATE_TEST_SUITE_P(
    BySixtiethsOfASecond, Spread,
    ::testing::Values(
        AimSpreadCase{"SixFrames", kRifle, false, false, 6, 0, 2.2f, 1.0f, 4.0f},
        AimSpreadCase{"ReachesTheMaximum", kRifle, false, false, 40, 0, 4.0f, 1.0f, 4.0f},
        AimSpreadCase{"FallsHalfAFrame", kRifle, false, false, 40, 3, 2.5f, 1.0f, 4.0f},
        AimSpreadCase{"BackToTheBase", kRifle, false, false, 40, 20, 1.0f, 1.0f, 4.0f},
        AimSpreadCase{"AimedHalvesTheBounds", kRifle, true, false, 40, 0, 2.0f, 0.5f, 2.0f},
        AimSpreadCase{"AimedRestsAtHalfTheBase", kRifle, true, false, 40, 20, 0.5f, 0.5f, 2.0f},
        AimSpreadCase{"AimedSniperIsExact", kSniper, true, false, 40, 0, 0.01f, 0.01f, 0.01f},
        // Crouched: half a step per frame, down to half the base.
        AimSpreadCase{"CrouchedGrowsHalfAStep", kRifle, false, true, 6, 0, 1.1f, 1.0f, 4.0f},
        AimSpreadCase{"CrouchedRestsAtHalfTheBase", kRifle, false, true, 6, 10, 0.5f, 1.0f, 4.0f}),
    [](const auto& param) { return std::string(param.param.name); });

class SpreadAtFrameRate : public GunWorld, public ::testing::WithParamInterface<int> {};

// The same half second of fire and fifth of a second of rest at any frame
// rate: growth 3 per second from 1, recovery 5 per second.
TEST_P(SpreadAtFrameRate, GrowsAndRecoversByTime) {
  const int fps = GetParam();
  spawn({kRifle}, [](int, ks_Gun& g) {
    g.bulletsPerClip = 500;
    g.AutoReload = false;
    g.spreadPerSecond = 3.0f;
    g.decreaseSpreadPerSec = 5.0f;
  });
  const double frame = 1.0 / fps;
  step(fps, frame);
  input().FireDown = true;
  // Half a second at 3 per second takes the spread from 1 to 2.5, and a fifth of a second at 5 per
  // second brings it back to 1.5. Both values lie strictly between the bounds 1 and 4, so no clamp
  // can hide a wrong rate.
  step(fps / 2, frame);
  EXPECT_NEAR(gun().spread, 2.5f, 1e-3f);
  input().FireDown = false;
  step(fps / 5, frame);
  EXPECT_NEAR(gun().spread, 1.5f, 1e-3f);
}

// Rates added here must divide by both 2 and 5, because the frame counts use integer division. 144
// / 5 gives 28 frames, about 0.194 s, and the spread would end near 1.528 instead of 1.5.
INSTANTIATE_TEST_SUITE_P(FramesPerSecond, SpreadAtFrameRate, ::testing::Values(30, 60, 120));

TEST_F(GunWorld, AimingMovesTheModelAndNarrowsTheView) {
  spawn({kRifle}, [](int, ks_Gun& g) {
    g.AimPosition = {0.0f, -0.1f, 0.2f};
    g.AimFog = 40.0f;
  });
  step();
  engine::Camera& camera = *gun().PlayerCamera;
  EXPECT_FLOAT_EQ(gun().DefaultFog, 60.0f);
  input().isAim = true;
  run(1.0);
  EXPECT_TRUE(gun().isAimed);
  EXPECT_NEAR(camera.fieldOfView, 40.0f, 0.01f);
  // The aimed pose is a local position; without aim the model rests at its local origin, which the
  // last check of this test relies on.
  EXPECT_NEAR(engine::distance(gun().transform().localPosition(), gun().AimPosition), 0.0f, 1e-3f);
  input().isAim = false;
  run(1.0);
  EXPECT_NEAR(camera.fieldOfView, 60.0f, 0.01f);
  EXPECT_NEAR(engine::magnitude(gun().transform().localPosition()), 0.0f, 1e-3f);
}

TEST_F(GunWorld, AReloadEndsTheAimAndPuttingAwayRestoresTheView) {
  spawn({kRifle});
  step();
  input().isAim = true;
  run(0.5);
  // Leaves the magazine partly used, so that R has rounds to load.
  gun().bulletsLeft = 10;
  tap(engine::KeyCode::R);
  run(0.5);
  EXPECT_TRUE(gun().isReloading);
  // The aim button is still held; the reload keeps the rest pose.
  EXPECT_NEAR(gun().PlayerCamera->fieldOfView, 60.0f, 0.01f);
  // 4 is the bound without aim; while aiming it would be 2, so the reload has ended the aim for
  // the spread as well as for the view.
  EXPECT_FLOAT_EQ(gun().maxSpread, 4.0f);
  // The view is already back at 60 here, so it is moved to 55 by hand: only putting the gun away
  // can then bring it to 60. No frame runs in between, so the restore has to happen inside
  // setActive.
  gun().PlayerCamera->fieldOfView = 55.0f;
  gun().gameObject().setActive(false);
  EXPECT_FLOAT_EQ(gun().PlayerCamera->fieldOfView, 60.0f);
}

// ---------------------------------------------------------------- knife

struct AimBotHealth : IAIShooterHealth {
  // One entry per call, so a single comparison checks both the amount and the number of hits: a
  // stab that landed twice would read {20, 20}.
  std::vector<int> damages;
  void DoDamage(int damage, const std::string&, Vector3, int, bool, Team, bool) override {
    damages.push_back(damage);
  }
  void DoRepetingDamage(int, int, const ks_OnDamageInfo*) override {}
  void CancelRepetingDamage() override {}
};

struct AimBotHitBox : IAIHitBox {
  std::vector<int> damages;
  void DoDamage(int damage, const std::string&, Vector3, int, bool, Team) override {
    damages.push_back(damage);
  }
};

class KnifeRay : public GunWorld {
 protected:
  KnifeRay() {
    spawn({kKnife}, [](int, ks_Gun& g) { g.bulletsPerClip = 1; });
    run(1.0);
    // Taken once, after a second of settling. Targets are placed relative to this point, so a test
    // that moves the player has to take it again.
    eye = gun().PlayerCamera->transform().position();
  }
  // A 0.4 m box tagged `tag` at `offset` from the eye (the view looks along +Z).
  Ref<GameObject> target(const char* tag, Vector3 offset) {
    // The tag doubles as the object's name, which lets a test find the box again with world.find.
    Ref<GameObject> box = world.createObject(tag);
    box->setTag(tag);
    box->transform().setPosition(eye + offset);
    box->addComponent<physics::BoxCollider>()->size = Vector3{0.4f};
    return box;
  }
  void stab() {
    // The release comes before the frame, so the button is not held into later frames and one call
    // makes one stab.
    input().PressFire();
    input().ReleaseFire();
    step();
  }
  Vector3 eye{0.0f};
};

struct KnifeCase {
  const char* name;
  Vector3 offset;
  bool hits;
};

class KnifeReach : public KnifeRay, public ::testing::WithParamInterface<KnifeCase> {};

TEST_P(KnifeReach, DamagesOnlyWhatTheCentreRayMeetsInRange) {
  const KnifeCase& c = GetParam();
  Ref<AimBotHealth> bot = target("AI", c.offset)->addComponent<AimBotHealth>();
  stab();
  // A centre at 2.1 m puts the near face at 1.9 m, inside the range; at 2.5 m it is at 2.3 m,
  // outside. The box 0.5 m to the side spans 0.3 to 0.7 m and leaves the centre ray free.
  EXPECT_EQ(bot->damages, c.hits ? std::vector<int>{20} : std::vector<int>{});
  EXPECT_EQ(blood(), c.hits ? 1 : 0);
  EXPECT_EQ(gun().bulletsLeft, 1);  // a knife spends nothing
  // The message goes out for a miss too, so it is expected in every case.
  EXPECT_EQ(sync->fired, std::vector<GunType>{GunType::Knife});
}

// Range 2 m; the box's near face is 0.2 m before its centre.
INSTANTIATE_TEST_SUITE_P(Table, KnifeReach,
                         ::testing::Values(KnifeCase{"Centre", {0.0f, 0.0f, 1.5f}, true},
                                           KnifeCase{"JustInRange", {0.0f, 0.0f, 2.1f}, true},
                                           KnifeCase{"OutOfRange", {0.0f, 0.0f, 2.5f}, false},
                                           KnifeCase{"BesideTheCentre", {0.5f, 0.0f, 1.0f}, false},
                                           KnifeCase{"Behind", {0.0f, 0.0f, -1.0f}, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(KnifeRay, ABotHitBoxTakesTheStabWhenTheBotHasNoHealthOnIt) {
  Ref<AimBotHitBox> box = target("AI", {0.0f, 0.0f, 1.0f})->addComponent<AimBotHitBox>();
  stab();
  EXPECT_EQ(box->damages, std::vector<int>{20});
  EXPECT_EQ(blood(), 1);
}

TEST_F(KnifeRay, APlayerHitDrawsNoBloodAndOtherTagsNothing) {
  target("BodyPart", {0.0f, 0.0f, 1.0f})->addComponent<ks_BodyPart>();
  stab();
  EXPECT_EQ(blood(), 0);
  // Waits out the first stab, so that the second one is accepted.
  run(1.0);
  // The body part has to go first: the wall takes the same place, and the ray could otherwise
  // still meet the old box.
  world.destroy(world.find("BodyPart"));
  step();
  target("Wall", {0.0f, 0.0f, 1.0f});
  stab();
  EXPECT_EQ(blood(), 0);
  EXPECT_EQ(sync->fired.size(), 2u);
}

TEST_F(KnifeRay, TheStabWindowLastsHalfASecond) {
  stab();
  EXPECT_TRUE(gun().alreadyKnife);
  // With the frame inside stab() this is about 0.47 s after the stab, still within the window; the
  // next 0.1 s crosses its end.
  run(0.45);
  EXPECT_TRUE(gun().alreadyKnife);
  run(0.1);
  EXPECT_FALSE(gun().alreadyKnife);
}

}  // namespace
}  // namespace zorn::game::testing

namespace zorn::game::testing {
namespace {

// ---------------------------------------------------------------- first-person state

TEST_F(GunWorld, TheFirstPersonStateFollowsFiringAimingAndReloading) {
  goOnline();
  spawn({kRifle});
  run(1.0);
  // Stops the test here if there is no sync object, as the lines below dereference it.
  ASSERT_TRUE(playerSync);
  EXPECT_EQ(playerSync->FPState, PlayerFPState::Idle);
  input().FireDown = true;
  step();
  EXPECT_EQ(playerSync->FPState, PlayerFPState::Firing);
  input().isAim = true;
  step();
  EXPECT_EQ(playerSync->FPState, PlayerFPState::FireAiming);
  input().FireDown = false;
  step();
  EXPECT_EQ(playerSync->FPState, PlayerFPState::Aiming);
  input().isAim = false;
  tap(engine::KeyCode::R);
  run(0.3);
  EXPECT_EQ(playerSync->FPState, PlayerFPState::Reloading);
  run(2.0);
  EXPECT_EQ(playerSync->FPState, PlayerFPState::Idle);
}

// ---------------------------------------------------------------- automatic fire

struct AlwaysOnTarget : IAutoWeaponFire {
  // Reports a target on every call, so whether a shot is fired depends on the gun alone.
  bool Fire() override { return true; }
};

TEST_F(GunWorld, AutomaticFireShootsEveryTypeButTheGrenadeWithoutTheButton) {
  data->AutoWeaponFire = true;
  world.createObject("Aim")->addComponent<AlwaysOnTarget>();
  spawn({kRifle, kPistol, kShotgun, kSniper, kBurst, kKnife, kGrenade}, [](int, ks_Gun& g) {
    g.bulletsPerClip = 100;
    // Every gun gets a projectile, the launcher included, so its zero throws come from its type
    // and not from having nothing to throw.
    g.grenade = "grenade";
  });
  for (const Ref<ks_Gun>& g : guns) {
    // Putting all guns away first leaves exactly one active, so new messages can be credited to
    // the gun being tested.
    for (const Ref<ks_Gun>& other : guns) other->gameObject().setActive(false);
    g->gameObject().setActive(true);
    const std::size_t before = sync->fired.size();
    run(2.0);
    if (g->GunID == kGrenade) {
      EXPECT_EQ(sync->fired.size(), before);
      EXPECT_EQ(thrown(), 0);
    } else {
      EXPECT_GT(sync->fired.size(), before) << g->Info->Name;
    }
  }
}

TEST_F(GunWorld, DrawingPicksTheCrosshairOfTheType) {
  spawn({kRifle, kKnife, kShotgun, kGrenade, kSniper});
  for (const Ref<ks_Gun>& g : guns) {
    for (const Ref<ks_Gun>& other : guns) other->gameObject().setActive(false);
    g->gameObject().setActive(true);
  }
  // Six entries for five guns: spawning draws the rifle once, then the loop puts it away and draws
  // it again. The rest follow the spawn order: knife 1, shotgun 2, grenade 3, sniper 0.
  EXPECT_EQ(hud->changes, (std::vector<int>{0, 0, 1, 2, 3, 0}));
}

}  // namespace
}  // namespace zorn::game::testing
