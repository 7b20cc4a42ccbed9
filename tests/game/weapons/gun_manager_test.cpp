// The weapon manager: class loadouts, slot switching and its timing, quick
// knife and grenade, pick-ups, the drop on death and blocking.

#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "tests/game/weapons/gun_fixture.h"

namespace zorn::game::testing {
namespace {

// Drives a real ks_GunManager on the fixture's fake clock and compares three things: the equip
// slots, which gun objects are active, and what the HUD, sync and change event recorded. The arm
// helper spawns a player with five guns and a manager, then runs one frame. The manager builds its
// loadout inside that call, so a test sets the saved class, setupManager, the ammunition model or
// a match state before it. Afterwards tests tap keys, raise pick-up events or call the manager
// directly, then advance time to either side of a delay. Slots run from 0 to 3: primary,
// secondary, special, knife.
class Manager : public GunWorld {
 protected:
  // The rifle, pistol, grenade and knife of the default loadout, listed out
  // of order, and a burst rifle that no class carries.
  void arm(const std::function<void(int, ks_Gun&)>& configure = {}) {
    // The order of this list is the order of AllGuns, so tests that index it depend on it: 2 is
    // the rifle and 4 the burst rifle.
    spawn(
        {kKnife, kPistol, kRifle, kGrenade, kBurst},
        [&](int id, ks_Gun& g) {
          // These replace the common 30 rounds and 5 clips that the fixture writes first. One
          // grenade is loaded with three spare, and the template named here is the one whose
          // set-ups thrown() counts.
          if (id == kGrenade) {
            g.bulletsPerClip = 1;
            g.numberOfClips = 3;
            g.grenade = "grenade";
          }
          // Runs last, so a test can override even the grenade's values.
          if (configure) configure(id, g);
        },
        true);
    step();
  }
  // Dereferences the slot, so it must not be used on an empty one; tests that leave a slot empty
  // compare slotIds() instead.
  ks_Gun& slot(int i) { return *manager->PlayerEquip.at(static_cast<std::size_t>(i)); }
  bool active(int i) { return slot(i).gameObject().activeSelf(); }
  // Writes an empty slot as -1, the same mark TestHud uses in SetInitLoadout, so the two lists can
  // be compared directly.
  std::vector<int> slotIds() {
    std::vector<int> ids;
    for (const Ref<ks_Gun>& g : manager->PlayerEquip) ids.push_back(g ? g->GunID : -1);
    return ids;
  }
};

TEST_F(Manager, TheDefaultLoadoutHoldsPrimarySecondarySpecialKnife) {
  arm();
  EXPECT_EQ(slotIds(), (std::vector<int>{kRifle, kPistol, kGrenade, kKnife}));
  EXPECT_EQ(hud->loadout, slotIds());
  EXPECT_TRUE(active(0));
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(active(i)) << i;
  // The first draw already raises the change event, so later expectations on this list start with
  // the rifle.
  EXPECT_EQ(changed, std::vector<int>{kRifle});
  EXPECT_EQ(manager->GetCurrentGunID(), kRifle);
  input().isAim = true;
  step();
  EXPECT_TRUE(manager->isAimed());
}

TEST_F(Manager, ThePersistedClassChoosesItsLoadout) {
  PlayerProperties::SavePlayerClass(PlayerClass::Recon);
  // Only the Recon set is changed. Without the saved class the Assault set applies and slot 0
  // would hold the rifle, so the burst rifle proves which set was read.
  setupManager = [](ks_GunManager& m) { m.m_ReconClass.primary = kBurst; };
  arm();
  EXPECT_EQ(slotIds(), (std::vector<int>{kBurst, kPistol, kGrenade, kKnife}));
}

TEST_F(Manager, AMissingLoadoutWeaponIsNamedAndItsSlotPassedOver) {
  setupManager = [](ks_GunManager& m) { m.m_AssaultClass.secondary = 42; };
  // Opened before arm(), because the error is logged while the loadout is being built.
  engine::LogCapture log;
  arm();
  EXPECT_TRUE(
      log.contains(engine::LogLevel::Error, "Gun: 42 has not been added on this player list."));
  EXPECT_EQ(slotIds(), (std::vector<int>{kRifle, -1, kGrenade, kKnife}));
  // From slot 0 the next index is 1, but that slot is empty, so the switch lands on 2.
  EXPECT_EQ(manager->SwitchNext(), 2);
}

TEST_F(Manager, SwitchingWrapsAroundBothWays) {
  arm();
  EXPECT_EQ(manager->SwitchPrevious(), 3);
  // A switch draws its weapon about a second after it is asked for; 1.1 s lets it finish before
  // the next one.
  run(1.1);
  EXPECT_TRUE(active(3));
  EXPECT_EQ(manager->SwitchNext(), 0);
  run(1.1);
  EXPECT_TRUE(active(0));
  EXPECT_EQ(changed, (std::vector<int>{kRifle, kKnife, kRifle}));
}

TEST_F(Manager, SceneContentCanPutAnyCarriedWeaponIntoTheHeldSlot) {
  arm();
  const int burst = 4;  // AllGuns index of the burst rifle
  ASSERT_EQ(manager->AllGuns[burst]->GunID, kBurst);
  // Takes an index into AllGuns, not a slot. The held slot gets its new gun at once, while the
  // drawing waits out the usual switch delay.
  manager->ChangeTo(burst);
  EXPECT_EQ(slotIds()[0], kBurst);
  EXPECT_FALSE(manager->AllGuns[2]->CanFire);  // the rifle in hand is put away
  run(1.1);
  EXPECT_TRUE(active(0));
  EXPECT_EQ(changed.back(), kBurst);

  manager->ChangeToInstant(2);  // the rifle, at once
  EXPECT_EQ(slotIds()[0], kRifle);
  EXPECT_TRUE(active(0));
  EXPECT_FALSE(manager->AllGuns[burst]->gameObject().activeSelf());
  EXPECT_EQ(changed.back(), kRifle);
}

TEST_F(Manager, TheScrollWheelSwitches) {
  arm();
  keys().setAxis("Mouse ScrollWheel", 0.1f);
  step();
  keys().setAxis("Mouse ScrollWheel", 0.0f);
  EXPECT_EQ(manager->m_Current, 1);
}

TEST_F(Manager, KeyTwoPutsThePrimaryAwayAndDrawsTheSecondaryASecondLater) {
  arm();
  tap(engine::KeyCode::Alpha2);
  EXPECT_EQ(manager->m_Current, 1);
  EXPECT_FALSE(slot(0).CanFire);  // put away: hiding
  EXPECT_EQ(hud->slotChanges, std::vector<int>{1});
  // 0.9 s and then 0.15 s more fall on either side of the one-second delay: the slot index has
  // already moved, but neither the object nor the event may come early.
  run(0.9);
  EXPECT_FALSE(active(1));
  EXPECT_EQ(changed, std::vector<int>{kRifle});
  run(0.15);
  EXPECT_TRUE(active(1));
  EXPECT_FALSE(active(0));
  EXPECT_EQ(changed, (std::vector<int>{kRifle, kPistol}));
  EXPECT_EQ(manager->GetCurrentGunID(), kPistol);

  tap(engine::KeyCode::Alpha2);  // already held: nothing
  run(1.1);
  EXPECT_EQ(changed.size(), 2u);
  EXPECT_EQ(hud->slotChanges.size(), 1u);
}

TEST_F(Manager, KeysAreIgnoredWhileSwitchingOrChatting) {
  arm();
  // The same key is tapped with chat on and then off, so the first tap's lack of effect can only
  // come from the chat flag.
  data->isChating = true;
  tap(engine::KeyCode::Alpha2);
  EXPECT_EQ(manager->m_Current, 0);
  data->isChating = false;
  tap(engine::KeyCode::Alpha2);
  tap(engine::KeyCode::Alpha3);  // mid-switch
  EXPECT_EQ(manager->m_Current, 1);
}

TEST_F(Manager, TheQuickKnifeStabsAndReturnsToTheHeldWeapon) {
  arm();
  run(1.0);
  tap(engine::KeyCode::V);
  EXPECT_EQ(manager->m_Current, 3);
  EXPECT_FALSE(manager->CanSwich);
  EXPECT_EQ(sync->fired, std::vector<GunType>{GunType::Knife});
  // The knife has no weapon animation here, so the stab takes no time and the rifle is back within
  // a tenth of a second.
  run(0.1);
  EXPECT_EQ(manager->m_Current, 0);
  EXPECT_TRUE(active(0));
  EXPECT_FALSE(active(3));
  EXPECT_TRUE(manager->CanSwich);
  EXPECT_FALSE(manager->isFastFire);
  EXPECT_EQ(changed, std::vector<int>{kRifle});  // no event for quick actions
}

TEST_F(Manager, TheQuickGrenadeNeedsAGrenadeInHand) {
  arm();
  run(1.5);
  // Three spare grenades remain, yet the quick throw is refused: what counts is the loaded round,
  // not the reserve.
  slot(2).bulletsLeft = 0;
  tap(engine::KeyCode::G);
  EXPECT_EQ(manager->m_Current, 0);
  EXPECT_FALSE(manager->isFastFire);

  slot(2).bulletsLeft = 1;
  tap(engine::KeyCode::G);
  EXPECT_EQ(manager->m_Current, 2);
  EXPECT_TRUE(active(2));
  EXPECT_FALSE(active(0));
  run(1.0);  // thrown after its release delay
  EXPECT_EQ(thrown(), 1);
  EXPECT_EQ(sync->grenades, 1);
  EXPECT_EQ(slot(2).bulletsLeft, 1);  // a spare one loaded
  // The throw empties the launcher and the reload takes one from the reserve: 1 to 0 to 1 loaded,
  // 3 to 2 spare.
  EXPECT_EQ(slot(2).numberOfClips, 2);
  EXPECT_EQ(manager->m_Current, 0);
  EXPECT_TRUE(active(0));
  EXPECT_FALSE(active(2));
  EXPECT_TRUE(manager->CanSwich);
}

// A stab that takes half a second, so there is time to tap during it.
struct StabAnimation : StubWeaponAnimation {
  // The manager waits out the returned length before it goes back to the held weapon, so a tap 0.2
  // s in still lands inside the stab.
  float KnifeFire(bool) override { return 0.5f; }
};

enum class Quick { Knife, Grenade };

struct QuickSwitchCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  Quick quick;
  std::vector<int> taps;  // +1 SwitchNext, -1 SwitchPrevious, during the action
  int slot;               // held once it is over
};

// Also serves plain TEST_F cases that need the hand check; those have no parameter and must not
// call GetParam().
class QuickSwitch : public Manager, public ::testing::WithParamInterface<QuickSwitchCase> {
 protected:
  // At most one weapon in hand, and it is the current slot's.
  void expectHandMatchesSlot() {
    int drawn = 0;
    // Goes through AllGuns rather than the slots, so a drawn gun that sits in no slot is counted
    // too. None drawn is allowed, since that is the state between hiding and drawing.
    for (const Ref<ks_Gun>& g : manager->AllGuns) drawn += g->gameObject().activeSelf() ? 1 : 0;
    EXPECT_LE(drawn, 1);
    if (drawn == 1) {
      EXPECT_TRUE(active(manager->m_Current)) << manager->m_Current;
    }
  }
};

// A switch asked for during a quick knife or grenade waits for it, and the
// action returns to the slot asked for; the next quick action still works.
TEST_P(QuickSwitch, WaitsForTheQuickActionAndEndsOnTheSlotAskedFor) {
  const QuickSwitchCase& c = GetParam();
  arm([](int id, ks_Gun& g) {
    if (id == kKnife) g.gameObject().addComponent<StabAnimation>();
  });
  run(1.5);
  tap(c.quick == Quick::Knife ? engine::KeyCode::V : engine::KeyCode::G);
  ASSERT_TRUE(manager->isFastFire);
  run(0.2);
  int asked = -1;
  // Steps count from the slot held before the quick action, not from the quick weapon. After a
  // quick knife in slot 3, one step forward gives 1; counted from the knife it would wrap to 0.
  for (int t : c.taps) asked = t > 0 ? manager->SwitchNext() : manager->SwitchPrevious();
  EXPECT_EQ(asked, c.slot);
  EXPECT_EQ(hud->slotChanges.back(), c.slot);
  // Checked after each frame, because two guns drawn together for a moment would be gone by the
  // end.
  for (int frame = 0; frame < 120; ++frame) {
    step();
    expectHandMatchesSlot();
  }
  EXPECT_FALSE(manager->isFastFire);
  EXPECT_TRUE(manager->CanSwich);
  EXPECT_EQ(manager->m_Current, c.slot);
  EXPECT_TRUE(active(c.slot));
  EXPECT_EQ(manager->GetCurrentGunID(), slot(c.slot).GunID);
  EXPECT_EQ(changed.back(), slot(c.slot).GunID);
  EXPECT_LE(slot(2).bulletsLeft, slot(2).bulletsPerClip);

  run(1.5);
  // With the knife as the held weapon, a quick knife has no other slot to return to, so that case
  // skips the repeat.
  if (c.slot != 3) {
    tap(engine::KeyCode::V);
    EXPECT_EQ(manager->m_Current, 3);
    run(1.0);
    EXPECT_EQ(manager->m_Current, c.slot);
  }
}

// Each case starts in slot 0. One step back wraps to 3, the very knife in use, and two steps
// forward end on the grenade just thrown, so both cover a quick weapon that must become the held
// one.
INSTANTIATE_TEST_SUITE_P(
    Table, QuickSwitch,
    ::testing::Values(QuickSwitchCase{"KnifeThenNext", Quick::Knife, {1}, 1},
                      QuickSwitchCase{"KnifeThenBackToTheKnife", Quick::Knife, {-1}, 3},
                      QuickSwitchCase{"GrenadeThenNext", Quick::Grenade, {1}, 1},
                      QuickSwitchCase{"GrenadeThenPrevious", Quick::Grenade, {-1}, 3},
                      QuickSwitchCase{"GrenadeThenOnToTheGrenade", Quick::Grenade, {1, 1}, 2}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(QuickSwitch, TwoTapsAFractionOfASecondApartDrawOnlyTheLast) {
  arm();
  run(1.0);
  EXPECT_EQ(manager->SwitchNext(), 1);
  // Well inside the first switch's one-second delay, so the second tap has to replace the pending
  // draw instead of adding another.
  run(0.3);
  EXPECT_EQ(manager->SwitchNext(), 2);
  // The rifle hides until the last tap's switch draws the grenade; the pistol
  // passed over is never drawn.
  for (int frame = 0; frame < 120; ++frame) {
    step();
    EXPECT_FALSE(active(1)) << frame;
    EXPECT_FALSE(active(0) && active(2)) << frame;
  }
  EXPECT_TRUE(active(2));
  EXPECT_EQ(changed, (std::vector<int>{kRifle, kGrenade}));
  // The loadout strip hears of both taps, while the change event above is raised only for the
  // weapon really drawn.
  EXPECT_EQ(hud->slotChanges, (std::vector<int>{1, 2}));
}

TEST_F(QuickSwitch, BlockingEndsAQuickGrenadeWithoutOverfillingTheLauncher) {
  arm();
  run(1.5);
  tap(engine::KeyCode::G);
  // The throw has begun but the grenade has not left the hand, so the block must leave the loaded
  // round as it is: neither thrown nor topped up to two.
  run(0.3);
  manager->BlockAllWeapons();
  run(1.5);
  EXPECT_FALSE(manager->isFastFire);
  EXPECT_EQ(slot(2).bulletsLeft, 1);
  EXPECT_EQ(thrown(), 0);
  manager->ReleaseWeapons(true);
  run(1.0);  // the grenade's own clock: twice its interval since the throw began
  expectHandMatchesSlot();
  tap(engine::KeyCode::G);
  EXPECT_EQ(manager->m_Current, 2);
}

TEST_F(Manager, PickingUpACarriedWeaponOnlyAddsItsAmmunition) {
  arm();
  const int spare = slot(1).numberOfClips;
  ks_OnPickUpInfo pick;
  pick.ID = kPistol;
  pick.Clips = 2;
  pick.Bullets = 10;
  ks_EventHandler::ePickUpGun(pick);
  // In the bullet model a kit's clips become rounds: 10 loose plus 2 magazines of 30 add 70 to the
  // reserve.
  EXPECT_EQ(slot(1).numberOfClips, spare + 10 + 2 * 30);
  EXPECT_TRUE(manager->CanSwich);
  EXPECT_TRUE(active(0));
  EXPECT_TRUE(hud->thrown.empty());
}

TEST_F(Manager, PickingUpANewWeaponReplacesTheHeldOneAndDropsIt) {
  arm();
  run(1.0);
  input().PressFire();
  step(3);
  input().ReleaseFire();
  const int left = slot(0).bulletsLeft;
  const int spare = slot(0).numberOfClips;
  ASSERT_LT(left, 30);

  ks_OnPickUpInfo pick;
  pick.ID = kBurst;
  pick.Clips = 4;
  ks_EventHandler::ePickUpGun(pick);
  EXPECT_EQ(manager->PlayerEquip[0]->GunID, kBurst);
  EXPECT_EQ(hud->replaced, (std::vector<std::pair<int, int>>{{0, kBurst}}));
  EXPECT_FALSE(manager->CanSwich);
  // The swap takes about 2.5 s. The slot holds the new gun from the start, but drawing it and
  // dropping the old one both wait until the end.
  run(2.4);
  EXPECT_FALSE(manager->PlayerEquip[0]->gameObject().activeSelf());
  EXPECT_TRUE(hud->thrown.empty());
  run(0.15);
  ks_Gun& burst = slot(0);
  EXPECT_TRUE(burst.gameObject().activeSelf());
  // Whole magazines from the ground are spare bullets again in the bullet model.
  ASSERT_EQ(burst.AmmoType, AmmunitionType::Bullets);
  EXPECT_EQ(burst.numberOfClips, 4 * burst.bulletsPerClip);
  EXPECT_EQ(burst.bulletsLeft, 30);
  ASSERT_EQ(hud->thrown.size(), 1u);
  EXPECT_EQ(hud->thrown[0].id, kRifle);
  // The replaced gun goes down with its spare bullets as whole magazines.
  EXPECT_EQ(hud->thrown[0].info, (std::vector<int>{spare / slot(0).bulletsPerClip, left}));
  EXPECT_FALSE(hud->thrown[0].autoDestroy);
  EXPECT_NEAR(engine::distance(hud->thrown[0].point, manager->TrowPoint->transform().position()),
              0.0f, 1e-4f);
  EXPECT_TRUE(manager->CanSwich);
  EXPECT_EQ(changed, std::vector<int>{kRifle});  // no event for a pick-up
}

TEST_F(Manager, APickedUpWeaponTakesAFreeSlotAndBecomesTheHeldOne) {
  setupManager = [](ks_GunManager& m) { m.m_AssaultClass.Special = 42; };
  {
    engine::LogCapture quiet;
    arm();
  }
  ks_OnPickUpInfo pick;
  pick.ID = kGrenade;
  pick.Clips = 2;
  ks_EventHandler::ePickUpGun(pick);
  // Longer than the pick-up's 2.5 s. With slot 2 free, the held slot moves there and the rifle
  // stays in slot 0, so nothing is dropped.
  run(2.6);
  EXPECT_EQ(slotIds(), (std::vector<int>{kRifle, kPistol, kGrenade, kKnife}));
  EXPECT_EQ(manager->m_Current, 2);
  EXPECT_EQ(manager->GetCurrentGunID(), kGrenade);
  EXPECT_TRUE(active(2));
  EXPECT_FALSE(active(0));
  EXPECT_TRUE(hud->thrown.empty());
}

TEST_F(Manager, WithoutAPickUpManagerPickUpsAndDropsAreRefused) {
  arm();
  // TestHud is also the pick-up manager, so destroying its object removes that too; hud must not
  // be used after this.
  world.destroy(hud->gameObject().ref());
  step();
  engine::LogCapture log;
  ks_OnPickUpInfo pick;
  pick.ID = kBurst;
  ks_EventHandler::ePickUpGun(pick);
  manager->ThrwoCurrent(true);
  EXPECT_EQ(log.count(engine::LogLevel::Error), 2u);
  EXPECT_TRUE(log.contains("Need a 'Pick Up Manager' in scene!"));
  EXPECT_EQ(slotIds()[0], kRifle);
}

struct DropCase {
  const char* name;
  AmmunitionType model;
  int spare;
  int clipsDropped;
};

class DropOnDeath : public Manager, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropOnDeath, CarriesTheSpareAmmunitionAsMagazines) {
  const DropCase& c = GetParam();
  data->AmmoType = c.model;
  arm();
  // Counted in the model's own unit, so it is written after the spawn has converted the authored
  // clips. 95 rounds make 3 whole magazines of 30, while 4 clips stay 4.
  slot(0).numberOfClips = c.spare;
  slot(0).bulletsLeft = 17;
  manager->ThrwoCurrent(true);
  ASSERT_EQ(hud->thrown.size(), 1u);
  EXPECT_EQ(hud->thrown[0].id, kRifle);
  EXPECT_EQ(hud->thrown[0].info, (std::vector<int>{c.clipsDropped, 17}));
  EXPECT_TRUE(hud->thrown[0].autoDestroy);
}

INSTANTIATE_TEST_SUITE_P(BothModels, DropOnDeath,
                         ::testing::Values(DropCase{"Bullets", AmmunitionType::Bullets, 95, 3},
                                           DropCase{"Clips", AmmunitionType::Clips, 4, 4}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Manager, AMatchWaitingForPlayersStartsBlocked) {
  {
    engine::LogCapture quiet;  // an offline match manager has no network view
    Ref<ks_GameManager> match = world.createObject("Match")->addComponent<ks_GameManager>();
    // Set before arm(), since the manager looks at the match state as it comes up and blocks
    // itself.
    match->GameMatchState = MatchState::Waiting;
  }
  arm();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(active(i)) << i;
  EXPECT_FALSE(hud->shown);
  EXPECT_TRUE(hud->block);
  EXPECT_FALSE(manager->CanSwich);
  EXPECT_EQ(sync->blocked, std::vector<bool>{true});
  tap(engine::KeyCode::Alpha2);
  EXPECT_EQ(manager->m_Current, 0);

  // Written directly, because switching is refused while blocked. Releasing then goes back to the
  // primary, not to this slot.
  manager->m_Current = 1;  // blocked while holding the secondary
  manager->ReleaseWeapons(true);
  EXPECT_EQ(manager->m_Current, 0);
  EXPECT_TRUE(active(0));
  EXPECT_TRUE(hud->shown);
  EXPECT_FALSE(hud->block);
  EXPECT_EQ(sync->blocked, (std::vector<bool>{true, false}));
}

TEST_F(Manager, TheHeadRigFollowsReloadPhases) {
  struct Head : IHeadAnimator {
    std::vector<std::string> calls;
    void Play(const std::string& state, int, float) override { calls.push_back("play " + state); }
    void CrossFade(const std::string& state, float) override { calls.push_back("fade " + state); }
    void SetInteger(const std::string& name, int value) override {
      calls.push_back(name + "=" + std::to_string(value));
    }
  };
  arm();
  Ref<Head> head = player->addComponent<Head>();
  manager->HeadAnimator = head;
  // Five states give four calls: 0 to 2 set the Reload integer, and the last two produce a single
  // fade between them.
  for (int state : {0, 1, 2, 3, 4}) manager->HeadAnimation(state, 1.0f);
  EXPECT_EQ(head->calls,
            (std::vector<std::string>{"Reload=0", "Reload=1", "Reload=2", "fade Insert"}));
}

}  // namespace
}  // namespace zorn::game::testing
