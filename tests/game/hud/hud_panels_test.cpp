// The settings page, the pick-up prompt, the ammunition texts and the
// scoreboard refresh of the match HUD.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "game/config/PersistedSettings.h"
#include "game/core/ks_EventHandler.h"
#include "game/lobby/ks_WeaponsUI.h"
#include "game/weapons/ks_DeathZone.h"
#include "platform/engine/key_value_store.h"
#include "platform/physics/collider.h"
#include "platform/ui/text.h"
#include "tests/game/hud/hud_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::Ref;

// Counts refresh calls, so the timing test below can read how often the HUD asks for one from a
// plain number.
struct ScoreboardCounter : engine::Component, IScoreboard {
  int refreshes = 0;
  void UpdateScoreboard() override { ++refreshes; }
  void RemovePlayer(const net::Player&) override {}
};

// Counts pick-ups. A count that stays put after a click shows that the HUD no longer holds the
// reference.
struct PickUpStub : engine::Component, IWeaponPickUp {
  int picked = 0;
  void PickUp() override { ++picked; }
};

class HudPanelsTest : public HudFixture {
 protected:
  // Dereferences whatever Current() points at, so a settings object has to be current before a
  // test calls this.
  PersistedSettings& settings() { return *PersistedSettings::Current(); }
  engine::KeyValueStore& store() { return world_.local<engine::KeyValueStore>(); }
  // What a fresh read of the store finds.
  PersistedSettings reread() { return PersistedSettings::Load(store(), {}); }
};

TEST_F(HudPanelsTest, SettingsPageShowsTheStoredValuesWithoutChangingThem) {
  settings().Set(store(), &PersistedSettings::Sensitivity, 7.5f);
  settings().Set(store(), &PersistedSettings::WeaponFov, 70);
  settings().Set(store(), &PersistedSettings::FrameRate, true);
  settings().Set(store(), &PersistedSettings::InvertMouseVertical, true);
  settings().Set(store(), &PersistedSettings::Quality, 2);
  settings().Set(store(), &PersistedSettings::Bloom, false);
  hud().LoadSettings();

  EXPECT_FLOAT_EQ(hud().SensitivitySlider->value(), 7.5f);
  EXPECT_FLOAT_EQ(hud().FovSlider->value(), 70.0f);
  EXPECT_TRUE(hud().IMVToggle->isOn());
  // Horizontal inversion is the one switch left unset above. Expecting it off catches a page that
  // shows the vertical setting in both toggles.
  EXPECT_FALSE(hud().IMHToggle->isOn());
  EXPECT_TRUE(hud().FrameRateToggle->isOn());
  EXPECT_TRUE(hud().FrameRateUI->activeSelf());
  EXPECT_EQ(hud().QualityDropdown->value(), 2);
  EXPECT_EQ(hud().QualityDropdown->options.front(), "VERY LOW");
  EXPECT_FALSE(hud().Bloom);
  // Bloom is the only effect stored as off here, which ties entry 3 of the switches to that flag.
  EXPECT_FALSE(hud().EffectToggles[3]->isOn());
  // Changing a widget's value runs the handler that stores it, as the next test shows. Reading the
  // store afresh proves that filling the page wrote nothing different back.
  const PersistedSettings stored = reread();
  EXPECT_FLOAT_EQ(stored.Sensitivity, 7.5f);
  EXPECT_EQ(stored.WeaponFov, 70);
  EXPECT_TRUE(stored.InvertMouseVertical);
}

TEST_F(HudPanelsTest, EachEditIsStoredAtOnce) {
  // No save call follows these edits: each change has to reach the store through the widget's own
  // handler.
  hud().VolumeSlider->setValue(0.4f);
  hud().SensitivityAimSlider->setValue(3.0f);
  // The slider hands over a float but the setting is whole. The fraction is dropped, not rounded:
  // 72.9 is stored as 72.
  hud().OnGunFovChannge(72.9f);
  hud().IMHToggle->setIsOn(true);
  hud().MuteVoiceToggle->setIsOn(true);
  hud().AnisoDropdown->setValue(0);
  hud().FrameRateToggle->setIsOn(true);
  const PersistedSettings stored = reread();
  EXPECT_FLOAT_EQ(stored.Volume, 0.4f);
  EXPECT_FLOAT_EQ(stored.SensitivityAim, 3.0f);
  EXPECT_EQ(stored.WeaponFov, 72);
  EXPECT_TRUE(stored.InvertMouseHorizontal);
  EXPECT_TRUE(stored.MuteVoiceChat);
  EXPECT_EQ(stored.Aniso, 0);
  EXPECT_TRUE(stored.FrameRate);
  EXPECT_TRUE(hud().FrameRateUI->activeSelf());
}

TEST_F(HudPanelsTest, ImageEffectSwitchesRaiseTheEffectChangeWithAllFiveFlags) {
  std::vector<std::tuple<bool, bool, bool, bool, bool>> raised;
  // The lambda writes into raised by reference. The subscription is declared after the vector and
  // so is destroyed before it.
  engine::Subscription sub = ks_EventHandler::OnEffectChange().Connect(
      [&](bool chrab, bool anti, bool bloom, bool ao, bool blur) {
        raised.emplace_back(chrab, anti, bloom, ao, blur);
      });
  ASSERT_TRUE(hud().MotionBlurToogle->isOn());  // the stored default
  hud().MotionBlurToogle->setIsOn(false);
  hud().EffectToggles[1]->setIsOn(false);  // ambient occlusion
  ASSERT_EQ(raised.size(), 2u);
  // The event carries the whole state, not just the switch that moved. The first has only the last
  // flag, blur, off; the second still has blur off and adds ambient occlusion, the fourth flag.
  EXPECT_EQ(raised[0], std::make_tuple(true, true, true, true, false));
  EXPECT_EQ(raised[1], std::make_tuple(true, true, true, false, false));
  EXPECT_FALSE(reread().MotionBlur);
  EXPECT_FALSE(reread().AmbientOcclusion);
}

TEST_F(HudPanelsTest, PickUpPromptNamesTheWeaponAndRemembersThePickUp) {
  Ref<PickUpStub> pickUp = world_.createObject("Gun")->addComponent<PickUpStub>();
  // The last argument picks the wording: false gives "PICK UP", true gives "SWAP FOR". Weapon
  // index 1 supplies both the name and the icon.
  hud().SetPickUp(true, 1, pickUp, false);
  EXPECT_TRUE(bank().PickUpUI->activeSelf());
  EXPECT_EQ(bank().PickUpText->text, "PICK UP WARDEN PISTOL");
  EXPECT_TRUE(bank().PickUpIconUI->activeSelf());
  EXPECT_EQ(bank().PickUpIconUI->getComponentInChildren<ui::Image>()->sprite, "icon_warden_pistol");
  hud().SetPickUp(true, 1, pickUp, true);
  EXPECT_EQ(bank().PickUpText->text, "SWAP FOR WARDEN PISTOL");
  hud().OnPickUpClicked();
  EXPECT_EQ(pickUp->picked, 1);

  // Hiding the prompt must also drop the remembered object, or the next click would raise the
  // count to 2.
  hud().SetPickUp(false, 0, {}, false);
  EXPECT_FALSE(bank().PickUpUI->activeSelf());
  hud().OnPickUpClicked();  // nothing remembered now
  EXPECT_EQ(pickUp->picked, 1);
  // A death takes the prompt down too.
  hud().SetPickUp(true, 0, pickUp, false);
  ks_EventHandler::PlayerLocalDeathEvent();
  EXPECT_FALSE(bank().PickUpUI->activeSelf());
}

TEST_F(HudPanelsTest, TheLocalPlayersAmmunitionCounterGetsThePanelsTextsAtSpawn) {
  // The counter exists before the spawn event and is given no texts here, so the references
  // compared below can only come from the HUD's reaction to that event.
  Ref<ks_WeaponsUI> counter = world_.createObject("WeaponRoot")->addComponent<ks_WeaponsUI>();
  ks_EventHandler::PlayerLocalSpawnEvent();
  EXPECT_EQ(counter->AmmoTextUI, bank().AmmoText);
  EXPECT_EQ(counter->ClipText, bank().ClipText);
}

TEST_F(HudPanelsTest, ScoreboardRefreshRunsEverySecondOnlyWhileAPageShowsIt) {
  Ref<ScoreboardCounter> board =
      world_.createObject("Scoreboard")->addComponent<ScoreboardCounter>();
  hud().ShowMenu(true);
  step();
  EXPECT_EQ(board->refreshes, 1);  // at once
  // Two one-second periods fit into 2.05 seconds, so the count goes from 1 to 3. The extra 0.05
  // keeps the check off the exact tick.
  run(2.05);
  EXPECT_EQ(board->refreshes, 3);
  hud().ShowMenu(false);
  // A timer still running behind the closed menu would add about three refreshes in this time.
  run(3.0);
  EXPECT_EQ(board->refreshes, 3);
  hud().ShowScoreboard(true);
  // Unlike the menu, this page does not refresh when it opens: 1.05 seconds add one refresh, from
  // 3 to 4.
  run(1.05);
  EXPECT_EQ(board->refreshes, 4);  // the first one after a second
  // Choosing a team this way ends the refresh as well, so the count stays at 4 for three more
  // seconds.
  hud().AutoTeam(false);
  run(3.0);
  EXPECT_EQ(board->refreshes, 4);
}

}  // namespace
}  // namespace zorn::game::testing

namespace zorn::game::testing {
namespace {

TEST_F(HudPanelsTest, RoomMenuAndRoundTimerFillThePlayerPanel) {
  IRoomHud& room = hud();
  IRoundHud& round = hud();
  // The flags stand for the two-team board, the free-for-all board and the kill limit, in that
  // order.
  room.SetScorePanels(true, false, true);
  EXPECT_TRUE(bank().TwoTeamsScoreboard->activeSelf());
  EXPECT_FALSE(bank().FFAScoreboard->activeSelf());
  EXPECT_TRUE(bank().MaxKillsUI->activeSelf());
  room.SetTeamScores(12, 7);
  EXPECT_EQ(bank().Team1ScoreText->text, "12");
  EXPECT_EQ(bank().Team2ScoreText->text, "7");
  // The text is written even though the free-for-all board was switched off above.
  room.SetOneTeamScoreText("Ann 9");
  EXPECT_EQ(bank().FFAScoreText->text, "Ann 9");
  round.SetRoundTime("04:59");
  EXPECT_EQ(bank().TimeText->text, "04:59");
  room.SetPlayerHudVisible(false);
  EXPECT_FALSE(bank().PlayerUICanvas->activeSelf());
  room.SetPlayerHudVisible(true);
  EXPECT_TRUE(bank().PlayerUICanvas->activeSelf());
  room.SetAFKCount(4.0f);
  room.HideAFK();
  EXPECT_FALSE(hud().AFKText->gameObject().activeSelf());

  // The in-play class panel marks the chosen class like the first one.
  ASSERT_TRUE(room.ClassPanel());
  room.OnChangeClass(static_cast<int>(PlayerClass::Recon));
  const auto buttons = room.ClassPanel()->getComponentsInChildren<ui::Button>(true);
  ASSERT_EQ(buttons.size(), 4u);
  // Buttons are matched to classes by position, so their order in the panel must follow the values
  // of PlayerClass. Just the chosen one stops being clickable.
  for (std::size_t i = 0; i < buttons.size(); ++i)
    EXPECT_EQ(buttons[i]->interactable, i != static_cast<std::size_t>(PlayerClass::Recon));
}

TEST_F(HudPanelsTest, AMapDeathZoneWarnsOnTheHudsPanel) {
  Ref<engine::GameObject> object = world_.createObject("OutOfBounds");
  object->addComponent<physics::BoxCollider>();
  Ref<ks_DeathZone> zone = object->addComponent<ks_DeathZone>();
  // The test never assigns the zone's panel. One step is enough for the zone to take the HUD's
  // own, which stays hidden.
  step();
  ASSERT_EQ(zone->KillZoneUI, bank().KillZoneUI);
  EXPECT_FALSE(bank().KillZoneUI->activeSelf());
  // The warning needs a text of its own inside the panel.
  EXPECT_TRUE(bank().KillZoneUI->getComponentInChildren<ui::Text>(true));
}

}  // namespace
}  // namespace zorn::game::testing
