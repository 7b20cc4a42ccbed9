// The loadout strip: what it shows for a loadout and how it comes and goes
// on a weapon switch.

#include <gtest/gtest.h>

#include "tests/game/lobby/hud_fixture.h"

namespace zorn::game::testing {
namespace {

class LoadoutTest : public HudTest {
 protected:
  LoadoutTest() {
    strip = BuildStrip();
    Run(kFrame);
  }
  std::vector<const ks_GunInfo*> Loadout(std::vector<int> ids) {
    std::vector<const ks_GunInfo*> infos;
    for (int id : ids) infos.push_back(id < 0 ? nullptr : &Data().GetWeapon(id));
    return infos;
  }
  Vector2 SlotAt(int slot) { return strip->SlotsGroups[slot]->position(); }
  bool Shown() { return strip->Alpha->gameObject().activeSelf(); }

  Ref<ks_WeaponLoadoutUI> strip;
};

TEST_F(LoadoutTest, TheStripStartsHiddenAndShowsTheLoadoutWithEmptySlotsHidden) {
  EXPECT_FALSE(Shown());
  EXPECT_EQ(strip->Alpha->alpha(), 0.0f);
  ASSERT_EQ(strip->IconsImg.size(), 4u);

  strip->SetInitLoadout(Loadout({0, -1, 2, 3}));
  EXPECT_TRUE(strip->SlotsGroups[0]->gameObject().activeSelf());
  EXPECT_FALSE(strip->SlotsGroups[1]->gameObject().activeSelf());
  EXPECT_EQ(strip->IconsImg[0]->sprite, "icon_kestrel_carbine");
  EXPECT_EQ(strip->IconsImg[3]->sprite, "icon_combat_knife");
  EXPECT_EQ(strip->IconsImg[0]->color(), ui::Color::black());
  EXPECT_EQ(strip->IconsImg[2]->color(), ui::Color::white());
  EXPECT_EQ(strip->BackRect->position(), SlotAt(0));
  EXPECT_EQ(strip->current, 0);

  // A picked-up weapon replaces a slot's icon; other slots are ignored.
  strip->ReplaceSlot(0, &Data().GetWeapon(6));
  strip->ReplaceSlot(9, &Data().GetWeapon(5));
  EXPECT_EQ(strip->IconsImg[0]->sprite, "icon_longbow_sniper");
  // A later loadout with the slot filled shows it again.
  strip->SetInitLoadout(Loadout({0, 1, 2, 3}));
  EXPECT_TRUE(strip->SlotsGroups[1]->gameObject().activeSelf());
}

TEST_F(LoadoutTest, ASwitchFadesInSlidesTheHighlightAndFadesOutAfterItsPause) {
  strip->SetInitLoadout(Loadout({0, 1, 2, 3}));
  strip->ChangeWeapon(2);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(strip->current, 2);
  Run(0.1);
  EXPECT_GT(strip->Alpha->alpha(), 0.0f);
  EXPECT_LT(strip->Alpha->alpha(), 1.0f);
  Run(0.5);  // faded in (0.25 s), slid (0.15 s), icons retinted (0.3 s)
  EXPECT_EQ(strip->Alpha->alpha(), 1.0f);
  EXPECT_EQ(strip->BackRect->position(), SlotAt(2));
  EXPECT_EQ(strip->IconsImg[0]->color(), ui::Color::white());
  EXPECT_EQ(strip->IconsImg[2]->color(), ui::Color::black());
  Run(2.0);  // 2.6 s in: still up
  EXPECT_EQ(strip->Alpha->alpha(), 1.0f);
  Run(0.3);  // 2.5 s after the slide: fading out
  EXPECT_TRUE(Shown());
  EXPECT_LT(strip->Alpha->alpha(), 1.0f);
  const float fading = strip->Alpha->alpha();
  EXPECT_GT(fading, 0.0f);

  // A switch now restarts from the current opacity, not from zero.
  strip->ChangeWeapon(3);
  EXPECT_GT(strip->Alpha->alpha(), fading);
  Run(0.3);
  EXPECT_EQ(strip->Alpha->alpha(), 1.0f);
  EXPECT_EQ(strip->BackRect->position(), SlotAt(3));
  Run(3.5);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(strip->Alpha->alpha(), 0.0f);
}

TEST_F(LoadoutTest, WithTheLoadoutSwitchedOffOrAnUnknownSlotTheStripNeverShows) {
  strip->SetInitLoadout(Loadout({0, 1, 2, 3}));
  {
    engine::LogCapture log;
    strip->ChangeWeapon(7);
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "no slot 7"));
  }
  Data().ShowWeaponLoadout = false;
  strip->ChangeWeapon(1);
  for (int frame = 0; frame < 80; ++frame) {
    Run(kFrame);
    ASSERT_FALSE(Shown());
  }
  EXPECT_EQ(strip->current, 0);
  EXPECT_EQ(strip->BackRect->position(), SlotAt(0));
}

TEST_F(LoadoutTest, TheWeaponManagerDrivesTheStrip) {
  Ref<ks_GunManager> manager = BuildPlayer();
  Run(kFrame);
  EXPECT_EQ(strip->IconsImg[1]->sprite, "icon_warden_pistol");
  EXPECT_EQ(strip->IconsImg[2]->sprite, "icon_frag_grenade");
  const int slot = manager->SwitchNext();
  Run(0.5);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(strip->current, slot);
  EXPECT_EQ(strip->BackRect->position(), SlotAt(slot));
}

}  // namespace
}  // namespace zorn::game::testing
