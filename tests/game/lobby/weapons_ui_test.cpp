// The ammunition counter: texts of the held weapon and the low-ammo tint.

#include <gtest/gtest.h>

#include "tests/game/lobby/hud_fixture.h"

namespace zorn::game::testing {
namespace {

// The bounds are inclusive: a pistol is low at 5 but not at 6, a sniper at 1 but not at 2.
// Grenades and knives are not low even at 0.
TEST(WeaponsUI, LowAmmoDependsOnTheWeaponType) {
  struct Case {
    GunType type;
    int bullets;
    bool low;
  };
  const Case cases[] = {
      {GunType::Sniper, 2, false},     {GunType::Sniper, 1, true},     {GunType::Shotgun, 2, false},
      {GunType::Shotgun, 0, true},     {GunType::Pistol, 6, false},    {GunType::Pistol, 5, true},
      {GunType::Machinegun, 6, false}, {GunType::Machinegun, 5, true}, {GunType::Burst, 6, false},
      {GunType::Burst, -1, true},  // a burst may overdraw
      {GunType::Grenade, 0, false},    {GunType::Knife, 0, false},
  };
  // The two thresholds are read from a default object, so changing either default moves the bounds
  // these cases pin.
  const ks_WeaponsUI defaults;
  for (const Case& c : cases)
    EXPECT_EQ(
        ks_WeaponsUI::IsLow(c.type, c.bullets, defaults.isLowBullet, defaults.isLowBulletSniper),
        c.low)
        << static_cast<int>(c.type) << " with " << c.bullets;
}

TEST(WeaponsUI, AKnifeShowsDashes) {
  // The count passed in is ignored for a knife, whereas a grenade shows its number although it is
  // never tinted as low.
  EXPECT_EQ(ks_WeaponsUI::AmmoText(GunType::Knife, 1), "--");
  EXPECT_EQ(ks_WeaponsUI::ClipsText(GunType::Knife, 1), "/ --");
  EXPECT_EQ(ks_WeaponsUI::AmmoText(GunType::Grenade, 2), "2");
  EXPECT_EQ(ks_WeaponsUI::ClipsText(GunType::Pistol, 4), "/ 4");
}

class WeaponsUITest : public HudTest {};

TEST_F(WeaponsUITest, TheCounterFollowsTheHeldGunAndEasesItsTint) {
  Ref<ks_GunManager> manager = BuildPlayer();
  // One frame lets the newly built player settle before its weapon is asked for.
  Run(kFrame);
  Ref<ks_Gun> gun = manager->GetCurrentWeapon();
  ASSERT_TRUE(gun);
  ASSERT_EQ(gun->Type(), GunType::Machinegun);
  gun->bulletsLeft = 30;
  gun->numberOfClips = 4;
  // With every channel at zero, the red value after one frame is the eased share itself, as red
  // heads for 1.
  counter->m_color = ui::Color::clear();
  Run(kFrame);
  EXPECT_EQ(counter->AmmoTextUI->text, "30");
  EXPECT_EQ(counter->ClipText->text, "/ 4");
  // One frame of easing from transparent black: frame time x 8 of the way.
  EXPECT_NEAR(counter->m_color.r, static_cast<float>(kFrame * 8.0), 1e-5);
  EXPECT_EQ(counter->AmmoTextUI->color(), counter->m_color);
  EXPECT_EQ(counter->ClipText->color(), counter->m_color);

  // Five is the highest low count for a machinegun. A second is long enough for the easing to
  // settle on the low colour.
  gun->bulletsLeft = 5;
  Run(1.0);
  EXPECT_NEAR(counter->m_color.r, counter->AmmoLow.r, 1e-3);
  EXPECT_NEAR(counter->m_color.g, 0.0f, 1e-3);
  // One bullet more lifts the warning. Green is the channel to watch: near 0 when low, near 1
  // otherwise.
  gun->bulletsLeft = 6;
  Run(1.0);
  EXPECT_NEAR(counter->m_color.g, 1.0f, 1e-3);

  // The knife: dashes, never red.
  manager->m_Current = 3;
  // Zero bullets would be low for a machinegun, so the untinted counter shows that the weapon type
  // decides.
  manager->PlayerEquip[3]->bulletsLeft = 0;
  Run(1.0);
  EXPECT_EQ(counter->AmmoTextUI->text, "--");
  EXPECT_EQ(counter->ClipText->text, "/ --");
  EXPECT_NEAR(counter->m_color.g, 1.0f, 1e-3);

  // Nothing held: the texts stay as they were.
  manager->PlayerEquip.assign(ks_GunManager::kSlots, {});
  // m_Current still points at slot 3, which is now a null reference, so the dashes are left over
  // from the knife.
  Run(kFrame);
  EXPECT_EQ(counter->AmmoTextUI->text, "--");
}

}  // namespace
}  // namespace zorn::game::testing
