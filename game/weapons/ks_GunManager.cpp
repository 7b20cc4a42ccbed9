/*
 * Keeps the player's four weapon slots and decides which weapon is in hand. The slots are filled
 * from the saved class in awake, set up in start, and then changed by keys, the wheel, pick-ups
 * and outside calls. A normal change hides the old weapon, waits in a routine and draws the new
 * one, with CanSwich closing input meanwhile. m_Current names the slot in hand and moves at once,
 * while CurrentGun follows in OnUpdate. A quick knife or grenade borrows m_Current, marks this
 * with isFastFire and gives it back through PreviousGun.
 */
#include "game/weapons/ks_GunManager.h"

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_SyncWeapon.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

namespace {

constexpr const char* kNoPickUpManager = "Need a 'Pick Up Manager' in scene!";

bool chatOpen() {
  const ks_GameData* data = ks_GameData::Instance();
  return data != nullptr && data->isChating;
}

}  // namespace

// ---------------------------------------------------------------- creation

void ks_GunManager::awake() {
  ks_ManagedBehaviour::awake();
  // Fills the list only when it is still empty, taking inactive guns too. This must come before
  // GetClass, which looks its weapons up in the list.
  if (AllGuns.empty()) AllGuns = getComponentsInChildren<ks_Gun>(true);
  PUM.resolve(world());
  GetClass();
  if (auto* movement =
          transform().root().gameObject().getComponent<ks_FirstPersonController>().get()) {
    movement->GunManager = this;
    movement->m_MouseLook.GunManager = this;
  }
}

// The class comes from the persisted class choice, which the room menu writes
// when the player picks a class.
void ks_GunManager::GetClass() {
  const PlayerClassLoadOut* loadout = LoadoutOf(PlayerProperties::GetSavePlayerClass());
  if (loadout == nullptr) return;
  // All slots are emptied first, so an ID missing from AllGuns leaves an empty slot, which
  // switching passes over. An unknown class returns above and leaves the slots untouched.
  PlayerEquip.assign(kSlots, {});
  PlayerEquip[0] = GetGunOnListById(loadout->primary);
  PlayerEquip[1] = GetGunOnListById(loadout->secondary);
  PlayerEquip[2] = GetGunOnListById(loadout->Special);
  PlayerEquip[3] = GetGunOnListById(loadout->Knife);
  for (const engine::Ref<ks_Gun>& gun : PlayerEquip)
    if (gun) gun->Initialized();
}

const ks_GunManager::PlayerClassLoadOut* ks_GunManager::LoadoutOf(PlayerClass playerClass) const {
  switch (playerClass) {
    case PlayerClass::Assault:
      return &m_AssaultClass;
    case PlayerClass::Recon:
      return &m_ReconClass;
    case PlayerClass::Support:
      return &m_SupportClass;
    case PlayerClass::Engineer:
      return &m_EngineerClass;
  }
  return nullptr;
}

void ks_GunManager::start() {
  // Guns are set up before being hidden, then the held one alone is drawn and announced. Blocking
  // comes last, so that in a waiting match it also hides the weapon just drawn.
  for (const engine::Ref<ks_Gun>& gun : PlayerEquip)
    if (gun) gun->Setup(true);
  for (const engine::Ref<ks_Gun>& gun : AllGuns)
    if (gun) gun->gameObject().setActive(false);
  if (IWeaponLoadoutDisplay* display = LoadoutDisplay()) display->SetInitLoadout(PlayerEquip);
  if (engine::Ref<ks_Gun> held = PlayerEquip[static_cast<std::size_t>(m_Current)]) {
    TakeWeapon(held);
    ks_EventHandler::ChangeWeaponEvent(held->GunID);
  }
  engine::Ref<ks_GameManager> match = ks_GameManager::Instance();
  if (match && match->GameMatchState == MatchState::Waiting) BlockAllWeapons();
}

void ks_GunManager::onEnable() {
  ks_ManagedBehaviour::onEnable();
  ks_EventHandler::OnPickUpGun().Subscribe(this, &ks_GunManager::PickUpGun);
}

void ks_GunManager::onDisable() {
  ks_ManagedBehaviour::onDisable();
  ks_EventHandler::OnPickUpGun().Unsubscribe(this, &ks_GunManager::PickUpGun);
}

void ks_GunManager::onDestroy() {
  ks_ManagedBehaviour::onDestroy();
  // The controller outlives nothing of ours, but may be torn down after us.
  if (auto* movement =
          transform().root().gameObject().getComponent<ks_FirstPersonController>().get()) {
    // Cleared only while they still point here, so another manager that has registered with the
    // controller keeps its place.
    if (movement->GunManager == this) movement->GunManager = nullptr;
    if (movement->m_MouseLook.GunManager == this) movement->m_MouseLook.GunManager = nullptr;
  }
}

// ---------------------------------------------------------------- per frame

void ks_GunManager::OnUpdate() {
  InputControl();
  CurrentGun = PlayerEquip[static_cast<std::size_t>(m_Current)];
}

void ks_GunManager::InputControl() {
  // CanSwich is false while a weapon is being changed or picked up, during a quick action and
  // while weapons are blocked, so none of the keys below can interrupt these.
  if (!CanSwich || chatOpen()) return;
  const engine::InputState& keys = world().local<engine::InputState>();

  constexpr engine::KeyCode kSlotKeys[kSlots] = {engine::KeyCode::Alpha1, engine::KeyCode::Alpha2,
                                                 engine::KeyCode::Alpha3, engine::KeyCode::Alpha4};
  for (int slot = 0; slot < kSlots; ++slot) {
    if (!keys.getKeyDown(kSlotKeys[slot])) continue;
    engine::Ref<ks_Gun> gun = PlayerEquip[static_cast<std::size_t>(slot)];
    if (m_Current == slot || !gun) continue;
    StartChange(slot, gun);
  }

  if (keys.getKeyDown(engine::KeyCode::V)) {
    engine::Ref<ks_Gun> knife = PlayerEquip[3];
    if (m_Current != 3 && !isFastFire && knife) {
      isFastFire = true;
      // Both remember the slot in hand, but PreviousGun may be changed by StartChange while the
      // action runs. quickFrom_ keeps the starting slot, so that OnReturnWeapon can tell whether
      // the player comes back to a different one.
      PreviousGun = m_Current;
      quickFrom_ = m_Current;
      m_Current = 3;
      if (engine::Ref<ks_Gun> previous = PlayerEquip[static_cast<std::size_t>(PreviousGun)])
        previous->gameObject().setActive(false);
      knife->gameObject().setActive(true);
      knife->FastKnifeFire([this] { OnReturnWeapon(); });
      CanSwich = false;
    }
  }

  if (keys.getKeyDown(engine::KeyCode::G)) {
    engine::Ref<ks_Gun> grenade = PlayerEquip[2];
    // FireRatePassed is asked here because GrenadeFire would refuse the throw, and the grenade
    // would be shown and put away without one.
    if (grenade && grenade->bulletsLeft >= 1 && m_Current != 2 && grenade->FireRatePassed() &&
        !isFastFire) {
      isFastFire = true;
      PreviousGun = m_Current;
      quickFrom_ = m_Current;
      m_Current = 2;
      if (engine::Ref<ks_Gun> previous = PlayerEquip[static_cast<std::size_t>(PreviousGun)])
        previous->gameObject().setActive(false);
      grenade->gameObject().setActive(true);
      quickGrenade_ = startRoutine(grenade->FastGrenadeFire([this] { OnReturnWeapon(); }));
      CanSwich = false;
    }
  }

  if (!PlayerEquip.empty()) {
    const float scroll = keys.getAxis("Mouse ScrollWheel");
    if (scroll > 0.0f)
      SwitchNext();
    else if (scroll < 0.0f)
      SwitchPrevious();
  }
}

// ---------------------------------------------------------------- switching

engine::Routine ks_GunManager::ChangeGun(int IDfrom, engine::Ref<ks_Gun> t_next, int newID) {
  // Puts the old weapon away, waits SwichTime and then draws the new one. The slots come in as
  // numbers because m_Current already names the new slot by the time the wait ends.
  CanSwich = false;
  if (HeadAnimator) HeadAnimator->Play("SwichtGun", 0, 0.0f);
  if (IWeaponLoadoutDisplay* display = LoadoutDisplay()) display->ChangeWeapon(newID);
  // A replaced switch has put the held weapon away already; the slot it was
  // heading for was never drawn.
  if (engine::Ref<ks_Gun> from = PlayerEquip[static_cast<std::size_t>(IDfrom)];
      from && from->gameObject().activeSelf())
    from->DisableWeapon(false);
  co_await engine::wait::seconds(SwichTime);
  switching_ = {};
  DeactivateAll();
  TakeWeapon(t_next);
  if (engine::Ref<ks_Gun> held = PlayerEquip[static_cast<std::size_t>(newID)])
    ks_EventHandler::ChangeWeaponEvent(held->GunID);
}

void ks_GunManager::StartChange(int next, engine::Ref<ks_Gun> gun) {
  // A quick action is not interrupted: only the slot it returns to changes. With slot 0 held and
  // the knife out, a switch to slot 1 sets PreviousGun to 1, and OnReturnWeapon draws it.
  if (isFastFire) {
    PreviousGun = next;
    if (IWeaponLoadoutDisplay* display = LoadoutDisplay()) display->ChangeWeapon(next);
    return;
  }
  StopSwitch();
  // m_Current is passed as the slot to leave, so it must not take the new value until the next
  // line.
  switching_ = startRoutine(ChangeGun(m_Current, std::move(gun), next));
  m_Current = next;
}

// Stopping ChangeGun halfway leaves CanSwich false. Each caller settles it: a new switch or a
// pick-up ends in TakeWeapon, which sets it true, and BlockAllWeapons wants it false.
void ks_GunManager::StopSwitch() {
  if (!switching_) return;
  stopRoutine(switching_);
  switching_ = {};
}

// Hides the quick weapon and makes the previous slot current again, but draws nothing and leaves
// CanSwich alone; both are left to the caller. m_Current is read before it is restored, as until
// then it names the quick weapon's slot.
void ks_GunManager::EndQuickAction() {
  if (!isFastFire) return;
  if (quickGrenade_) {
    stopRoutine(quickGrenade_);
    quickGrenade_ = {};
  }
  if (engine::Ref<ks_Gun> quick = PlayerEquip[static_cast<std::size_t>(m_Current)])
    quick->gameObject().setActive(false);
  if (PreviousGun >= 0 && PreviousGun < static_cast<int>(PlayerEquip.size()))
    m_Current = PreviousGun;
  isFastFire = false;
}

// Empty slots are passed over: a loadout naming a weapon the player does not
// carry must not leave the player holding nothing. During a quick action the
// step is taken from the slot it returns to.
int ks_GunManager::SwitchNext() {
  const int count = static_cast<int>(PlayerEquip.size());
  const int from = HeldSlot();
  // Stopping short of count keeps the held slot out of the search, so with one weapon nothing
  // happens. From slot 3 of 4, step 1 gives 4 % 4 = 0.
  for (int step = 1; step < count; ++step) {
    const int next = (from + step) % count;
    if (engine::Ref<ks_Gun> gun = PlayerEquip[static_cast<std::size_t>(next)]) {
      StartChange(next, gun);
      break;
    }
  }
  return HeldSlot();
}

int ks_GunManager::SwitchPrevious() {
  const int count = static_cast<int>(PlayerEquip.size());
  const int from = HeldSlot();
  for (int step = 1; step < count; ++step) {
    // In C++ the remainder of a negative number is not positive, so count is added: from slot 0 of
    // 4, -1 % 4 is -1, plus 4 is 3.
    const int previous = ((from - step) % count + count) % count;
    if (engine::Ref<ks_Gun> gun = PlayerEquip[static_cast<std::size_t>(previous)]) {
      StartChange(previous, gun);
      break;
    }
  }
  return HeldSlot();
}

void ks_GunManager::ChangeTo(int AllWeaponsIndex) {
  if (AllWeaponsIndex < 0 || AllWeaponsIndex >= static_cast<int>(AllGuns.size())) return;
  engine::Ref<ks_Gun> gun = AllGuns[static_cast<std::size_t>(AllWeaponsIndex)];
  // The quick action returns to the new weapon in the held slot; otherwise
  // the weapon in hand is put away before its slot takes the new one.
  const int slot = HeldSlot();
  if (engine::Ref<ks_Gun> held = PlayerEquip[static_cast<std::size_t>(slot)];
      !isFastFire && held && held->gameObject().activeSelf())
    held->DisableWeapon(false);
  PlayerEquip[static_cast<std::size_t>(slot)] = gun;
  StartChange(slot, gun);
}

void ks_GunManager::ChangeToInstant(int AllWeaponsIndex) {
  if (AllWeaponsIndex < 0 || AllWeaponsIndex >= static_cast<int>(AllGuns.size())) return;
  engine::Ref<ks_Gun> gun = AllGuns[static_cast<std::size_t>(AllWeaponsIndex)];
  if (engine::Ref<ks_Gun> held = PlayerEquip[static_cast<std::size_t>(m_Current)])
    held->gameObject().setActive(false);
  if (!gun) return;
  gun->gameObject().setActive(true);
  PlayerEquip[static_cast<std::size_t>(m_Current)] = gun;
  ks_EventHandler::ChangeWeaponEvent(gun->GunID);
}

// A switch asked for during the action was kept as the slot to return to:
// drawing it is that switch, so it raises the change event.
void ks_GunManager::OnReturnWeapon() {
  // Dropped first because a grenade throw calls this from inside the very routine the handle
  // names; EndQuickAction would otherwise stop it in the middle of its own work.
  quickGrenade_ = {};
  const engine::Ref<ks_Gun> quick = PlayerEquip[static_cast<std::size_t>(m_Current)];
  EndQuickAction();
  engine::Ref<ks_Gun> held = PlayerEquip[static_cast<std::size_t>(m_Current)];
  if (held && held.get() == quick.get()) {
    // Asked for the quick weapon itself: it puts itself away right after this
    // call, so it is drawn again on the next frame.
    startRoutine([](engine::Ref<ks_Gun> gun) -> engine::Routine {
      co_await engine::wait::nextFrame();
      if (gun) gun->gameObject().setActive(true);
    }(held));
  } else if (held) {
    held->gameObject().setActive(true);
  }
  CanSwich = true;
  // With slot 0 held at the start and 1 asked for meanwhile, m_Current is 1 and quickFrom_ is 0,
  // so the event goes out; a plain return to 0 raises none.
  if (held && m_Current != quickFrom_) ks_EventHandler::ChangeWeaponEvent(held->GunID);
}

void ks_GunManager::TakeWeapon(engine::Ref<ks_Gun> t_weapon) {
  if (t_weapon) t_weapon->gameObject().setActive(true);
  CanSwich = true;
}

void ks_GunManager::DeactivateAll() {
  for (const engine::Ref<ks_Gun>& gun : AllGuns)
    if (gun && gun->gameObject().activeSelf()) gun->gameObject().setActive(false);
}

// ---------------------------------------------------------------- pick-up and drop

void ks_GunManager::PickUpGun(const ks_OnPickUpInfo& e) {
  if (!PUM) PUM.resolve(world());
  if (!PUM) {
    engine::Log::error(kNoPickUpManager);
    return;
  }
  for (const engine::Ref<ks_Gun>& gun : PlayerEquip) {
    if (gun && gun->GunID == e.ID) {
      gun->OnPickUpAmmo(e.Bullets, e.Clips, 1);
      return;
    }
  }

  engine::Ref<ks_Gun> picked = GetGunOnListById(e.ID);
  if (!picked) return;
  // The pick-up draws the new weapon itself: nothing else may draw after it.
  StopSwitch();
  EndQuickAction();

  engine::Ref<ks_Gun> previous = PlayerEquip[static_cast<std::size_t>(m_Current)];
  // The values -1 and {3, 30} are never thrown: an empty hand means a free slot, so replace turns
  // false below and PickUpRoutine drops nothing.
  const int oldID = previous ? previous->GunID : -1;
  std::vector<int> oldInfo = previous ? GroundInfo(*previous) : std::vector<int>{3, 30};

  // The picked gun becomes the held one, in a free slot or in place of the
  // held weapon; the held slot follows it so the current weapon is the one in hand.
  bool replace = true;
  // The first free slot wins, and the weapon held until now stays in its own slot. Only with every
  // slot taken is it replaced and later dropped.
  for (int slot = 0; slot < static_cast<int>(PlayerEquip.size()); ++slot) {
    if (!PlayerEquip[static_cast<std::size_t>(slot)]) {
      PlayerEquip[static_cast<std::size_t>(slot)] = picked;
      m_Current = slot;
      replace = false;
      break;
    }
  }
  if (replace) PlayerEquip[static_cast<std::size_t>(m_Current)] = picked;

  // Set up now: a first wake later would reset the counts taken from the ground.
  picked->Initialized();
  // The ground item carries whole magazines; the bullet model counts spare
  // bullets, so they are turned back (3 magazines of 30 are 90 bullets again).
  picked->numberOfClips =
      picked->AmmoType == AmmunitionType::Bullets ? e.Clips * picked->bulletsPerClip : e.Clips;
  picked->Setup(true);
  if (IWeaponLoadoutDisplay* display = LoadoutDisplay()) display->ReplaceSlot(m_Current, picked);
  startRoutine(PickUpRoutine(previous, picked, replace, oldID, std::move(oldInfo)));
}

engine::Routine ks_GunManager::PickUpRoutine(engine::Ref<ks_Gun> previous,
                                             engine::Ref<ks_Gun> picked, bool replace, int oldID,
                                             std::vector<int> oldInfo) {
  CanSwich = false;
  if (HeadAnimator) HeadAnimator->Play("TakeGun", 0, 0.0f);
  if (previous) previous->DisableWeapon(false);
  co_await engine::wait::seconds(PickUpTime);
  DeactivateAll();
  TakeWeapon(picked);
  // The old weapon reaches the ground only after the new one is drawn, with the counts read before
  // it was put away.
  if (replace) {
    if (IPickGunManager* manager = PUM.get())
      manager->TrownGun(oldID, TrowPosition(), oldInfo, false);
  }
}

void ks_GunManager::ThrwoCurrent(bool AutoDestroy) {
  engine::Ref<ks_Gun> gun = PlayerEquip[static_cast<std::size_t>(m_Current)];
  if (!gun) return;
  if (!PUM) PUM.resolve(world());
  IPickGunManager* manager = PUM.get();
  if (manager == nullptr) {
    engine::Log::error(kNoPickUpManager);
    return;
  }
  manager->TrownGun(gun->GunID, TrowPosition(), GroundInfo(*gun), AutoDestroy);
}

std::vector<int> ks_GunManager::GroundInfo(const ks_Gun& gun) {
  // In the bullet model the ground item carries whole magazines.
  const int clips =
      gun.AmmoType == AmmunitionType::Bullets ? gun.GetCompactClips() : gun.numberOfClips;
  // The order is magazines, then loaded bullets, as in the {3, 30} of PickUpGun, which multiplies
  // the magazines by bulletsPerClip on the way back.
  return {clips, gun.bulletsLeft};
}

engine::Vector3 ks_GunManager::TrowPosition() const {
  return TrowPoint ? TrowPoint->transform().position() : transform().position();
}

// ---------------------------------------------------------------- blocking

void ks_GunManager::BlockAllWeapons() {
  // The switch is stopped first, or its delayed draw would bring a weapon back after the block.
  // Ending the quick action also restores the slot that was held.
  StopSwitch();
  EndQuickAction();
  for (const engine::Ref<ks_Gun>& gun : PlayerEquip)
    if (gun) gun->gameObject().setActive(false);
  if (ICrosshair* crosshair = CrosshairPart()) {
    crosshair->Show(false);
    crosshair->SetBlock(true);
  }
  CanSwich = false;
  if (ks_SyncWeapon* sync = OwnSync()) sync->SetBlockWeapon(true);
}

void ks_GunManager::ReleaseWeapons(bool takeFirst) {
  CanSwich = true;
  if (ICrosshair* crosshair = CrosshairPart()) {
    crosshair->SetBlock(false);
    crosshair->Show(true);
  }
  // Without takeFirst nothing is drawn here: input opens, but the hand stays empty until the
  // caller or a switch draws a weapon.
  if (takeFirst) {
    // The held slot follows the weapon taken.
    m_Current = 0;
    TakeWeapon(PlayerEquip[0]);
  }
  if (ks_SyncWeapon* sync = OwnSync()) sync->SetBlockWeapon(false);
}

// ---------------------------------------------------------------- queries

bool ks_GunManager::isAimed() const {
  engine::Ref<ks_Gun> gun = GetCurrentWeapon();
  return gun && gun->isAimed;
}

int ks_GunManager::GetCurrentGunID() const {
  engine::Ref<ks_Gun> gun = GetCurrentWeapon();
  return gun ? gun->GunID : -1;
}

engine::Ref<ks_Gun> ks_GunManager::GetCurrentWeapon() const {
  // CurrentGun is refreshed once per update, so after a switch it names the earlier slot's weapon
  // until the next OnUpdate. The slot is read directly only before CurrentGun is first set or when
  // its slot was empty.
  if (CurrentGun) return CurrentGun;
  if (m_Current < 0 || m_Current >= static_cast<int>(PlayerEquip.size())) return {};
  return PlayerEquip[static_cast<std::size_t>(m_Current)];
}

engine::Ref<ks_Gun> ks_GunManager::GetGunOnListById(int id) const {
  for (const engine::Ref<ks_Gun>& gun : AllGuns)
    if (gun && gun->GunID == id) return gun;
  engine::Log::error("Gun: {} has not been added on this player list.", id);
  return {};
}

void ks_GunManager::HeadAnimation(int state, float /*speed*/) {
  if (!HeadAnimator) return;
  if (state >= 0 && state <= 2)
    HeadAnimator->SetInteger("Reload", state);
  else if (state == 3)
    HeadAnimator->CrossFade("Insert", 0.2f);
}

IWeaponLoadoutDisplay* ks_GunManager::LoadoutDisplay() const {
  return FindScenePart<IWeaponLoadoutDisplay>(world());
}

ICrosshair* ks_GunManager::CrosshairPart() const {
  return FindScenePart<ICrosshair>(world());
}

// The player's weapon sync, the one its guns use.
ks_SyncWeapon* ks_GunManager::OwnSync() const {
  // The own object is tried first, then the whole player from its root, inactive objects included.
  if (engine::Ref<ks_SyncWeapon> own = getComponent<ks_SyncWeapon>()) return own.get();
  return transform().root().gameObject().getComponentInChildren<ks_SyncWeapon>(true).get();
}

}  // namespace zorn::game
