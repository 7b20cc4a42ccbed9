// The touch controls on an armed player: the fire button fires the drawn gun,
// the switch buttons change slot and preview at once; the stored field of
// view is the gun's rest view.

#include "game/config/PersistedSettings.h"
#include "game/controls/TouchControls.h"
#include "game/controls/ks_TouchHelper.h"
#include "game/controls/ks_WeaponMobileSwitcher.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "tests/game/weapons/gun_fixture.h"

namespace zorn::game::testing {
namespace {

using Control = TouchControls::Control;
using engine::Vector2;

class TouchGun : public GunWorld {
 protected:
  TouchGun() {
    ui::EventSystem::install(world);
    controls = BuildTouchControls(world);
    // Raised before any player exists, so the buttons are visible and can be pressed in all the
    // tests of this fixture.
    ks_EventHandler::Of(world).OnLocalPlayerSpawn.Raise();
  }
  Vector2 at(Control control) const { return controls->Center(control); }
  void tap(int finger, Control control) {
    keys().beginTouch(finger, at(control));
    // The press gets a step of its own, so the controls see the finger down before it lifts.
    step();
    keys().endTouch(finger);
    step();
  }
  engine::KeyValueStore& store() { return world.local<engine::KeyValueStore>(); }

  engine::Ref<TouchControls> controls;
};

TEST_F(TouchGun, FireButtonFiresThePistolOncePerTap) {
  spawn({kPistol});
  // Gives the pistol time to be drawn and ready; the tests below wait in the same way before their
  // first press.
  run(1.0);
  tap(1, Control::Fire);
  run(0.5);
  EXPECT_EQ(bullets(), 1);
  keys().beginTouch(2, at(Control::Fire));
  // A full second of holding adds one bullet, for a total of 2, because the pistol needs a new
  // press per shot.
  run(1.0);
  keys().endTouch(2);
  run(0.5);
  EXPECT_EQ(bullets(), 2) << "a held pistol fired again";
}

TEST_F(TouchGun, FireButtonFiresTheRifleWhileHeld) {
  spawn({kRifle});
  run(1.0);
  keys().beginTouch(3, at(Control::Fire));
  run(0.5);
  keys().endTouch(3);
  run(0.5);
  // 0.1 s between rifle shots.
  EXPECT_NEAR(bullets(), 5, 1);
}

TEST_F(TouchGun, ReloadAndAimButtonsReachTheDrawnGun) {
  spawn({kRifle});
  run(1.0);
  // Starts from a partly used clip, so there is something to reload and the refill can be seen.
  gun().bulletsLeft = 10;
  tap(1, Control::Reload);
  run(0.25);
  EXPECT_TRUE(gun().isReloading);
  run(5.0);
  EXPECT_EQ(gun().bulletsLeft, gun().bulletsPerClip);

  tap(2, Control::Aim);
  run(0.2);
  EXPECT_TRUE(gun().isAimed);
  tap(2, Control::Aim);
  run(0.2);
  EXPECT_FALSE(gun().isAimed);
}

TEST_F(TouchGun, SwitchButtonsChangeSlotAndShowTheIconAtOnce) {
  // Gives each weapon an icon named after its index, so the preview's sprite tells which weapon it
  // shows.
  for (std::size_t i = 0; i < data->AllWeapons.size(); ++i)
    data->AllWeapons[i].GunIcon = "icon" + std::to_string(i);
  spawn({kRifle, kPistol, kGrenade, kKnife}, {}, true);
  run(1.5);
  ks_WeaponMobileSwitcher& switcher = *controls->Switcher;
  // Before a weapon manager is known the buttons do nothing.
  tap(1, Control::NextWeapon);
  EXPECT_EQ(manager->m_Current, 0);

  // Set by hand because this test does not bind the player through the helper. TakeFirst then puts
  // the first slot's icon in the preview.
  switcher.GunManager = manager;
  switcher.TakeFirst();
  EXPECT_EQ(switcher.PreviewImage->sprite, "icon0");
  // Previous from slot 0 wraps to the last of the four slots, 3.
  tap(1, Control::PreviousWeapon);
  EXPECT_EQ(manager->m_Current, 3);
  EXPECT_EQ(switcher.PreviewImage->sprite, "icon3");
  run(3.0);
  EXPECT_EQ(manager->GetCurrentGunID(), kKnife);

  // Next from the last slot wraps to slot 0, previewed before it is drawn.
  tap(1, Control::NextWeapon);
  EXPECT_EQ(manager->m_Current, 0);
  EXPECT_EQ(switcher.PreviewImage->sprite, "icon0");
  // The slot number and icon have already changed while gun 0 is still inactive, so the preview
  // does not wait for the draw to finish.
  EXPECT_FALSE(gun(0).gameObject().activeSelf());
  run(3.0);
  EXPECT_TRUE(gun(0).gameObject().activeSelf());
  EXPECT_EQ(manager->GetCurrentGunID(), kRifle);
}

TEST_F(TouchGun, TheStoredFieldOfViewIsTheGunsRestViewAndFollowsEdits) {
  // Stored before the spawn, so the gun picks it up as its rest view. The aim view of 40 is far
  // enough away that the two cannot be confused.
  store().setInt("zorn.weapon.fov", 75);
  spawn({kRifle}, [](int, ks_Gun& g) { g.AimFog = 40.0f; });
  run(1.0);
  EXPECT_FLOAT_EQ(gun().DefaultFog, 75.0f);
  EXPECT_NEAR(gun().PlayerCamera->fieldOfView, 75.0f, 0.01f);

  input().isAim = true;
  run(1.0);
  EXPECT_NEAR(gun().PlayerCamera->fieldOfView, 40.0f, 0.01f);
  input().isAim = false;
  // An in-match edit writes through and the rest view follows.
  PersistedSettings* settings = PersistedSettings::Of(world);
  ASSERT_NE(settings, nullptr);
  // The field of view is kept as a whole number and cut, not rounded: 68.9 is stored as 68, and
  // the camera settles on the same 68.
  settings->Set(store(), &PersistedSettings::WeaponFov, 68.9f);
  EXPECT_EQ(store().getInt("zorn.weapon.fov"), 68);
  run(1.0);
  EXPECT_NEAR(gun().PlayerCamera->fieldOfView, 68.0f, 0.01f);
}

TEST_F(TouchGun, TheStoredVolumeReachesTheListenerAndFollowsEdits) {
  EXPECT_FLOAT_EQ(audio::listenerVolume(world), 1.0f);
  // Written straight to the store and not through the settings object; the listener still has to
  // follow within one step.
  store().setFloat("zorn.settings.volume", 0.4f);
  step();
  EXPECT_FLOAT_EQ(audio::listenerVolume(world), 0.4f);

  PersistedSettings* settings = PersistedSettings::Of(world);
  ASSERT_NE(settings, nullptr);
  settings->Set(store(), &PersistedSettings::Volume, 0.25f);
  step();
  EXPECT_FLOAT_EQ(audio::listenerVolume(world), 0.25f);
  EXPECT_FLOAT_EQ(store().getFloat("zorn.settings.volume"), 0.25f);
}

// Uses its own world because the fixture's has a store. With none present, Of gives null and the
// rest view falls back to the 55 passed in.
TEST(TouchSettings, AWorldWithoutAStoreKeepsItsAuthoredValues) {
  engine::World bare{engine::WorldOptions{"bare"}};
  engine::World::Scope scope(bare);
  EXPECT_EQ(PersistedSettings::Of(bare), nullptr);
  EXPECT_EQ(bare.findLocal<engine::KeyValueStore>(), nullptr);
  EXPECT_FLOAT_EQ(PersistedSettings::RestFieldOfView(bare, 55.0f), 55.0f);
}

}  // namespace
}  // namespace zorn::game::testing
