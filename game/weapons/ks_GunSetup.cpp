// ks_Gun: set-up, drawing and putting away, per-frame input, first-person
// state and spread, and the queries the other parts ask.

#include <algorithm>

#include "game/config/PersistedSettings.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_GameTexts.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/player/ks_PlayerSync.h"
#include "game/weapons/WeaponInput.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_SyncWeapon.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

ks_Gun::ks_Gun(const ks_Gun& other) noexcept = default;

// ---------------------------------------------------------------- set-up

void ks_Gun::awake() {
  ks_ManagedBehaviour::awake();
  Initialized();
}

// Reached from awake or onEnable, whichever comes first. The guard matters because a second run
// would take aimed spread values as the rest ones and multiply the reserve again.
void ks_Gun::Initialized() {
  if (isInitialized) return;
  engine::GameObject& root = transform().root().gameObject();
  GunBob = root.getComponentInChildren<IGunBob>(true);
  SwayGun = root.getComponentInChildren<ISwaySmooth>(true);
  Sync = root.getComponentInChildren<ks_SyncWeapon>(true);
  RecoilManager = root.getComponentInChildren<IRecoil>(true);
  Pooling = ks_ObjectPooling::Instance(world());

  Source = getComponent<audio::AudioSource>();
  if (!FireSource) {
    FireSource = gameObject().addComponent<audio::AudioSource>();
    FireSource->playOnAwake = false;
  }
  // A gun without an AudioSource of its own plays its other sounds through FireSource.
  if (!Source) Source = FireSource;
  Crosshair.resolve(world());
  FireTypeText.resolve(world());
  PlayerCamera = root.getComponentInChildren<engine::Camera>(true);
  TouchHelper = &world().local<WeaponInput>();
  AutoFire = world().findObjectOfType<IAutoWeaponFire>();
  // Cached now: the const queries read the movement state through the cache.
  controller();
  PlayerSync();

  // Aim overwrites baseSpread and maxSpread every frame, so the configured values must be saved
  // before the first update.
  DefaultSpreat = baseSpread;
  DefaultMaxSpread = maxSpread;
  // Must come before Setup, which reads AmmoType to decide whether the reserve is converted to
  // rounds.
  if (const ks_GameData* data = ks_GameData::Instance()) AmmoType = data->AmmoType;
  if (ICrosshair* crosshair = Crosshair.get()) crosshair->SetBlock(false);

  Setup(false);
  isInitialized = true;
}

// Passing false, as Initialized does, adds the one-time steps. In the Bullets model these turn
// magazines into rounds: 4 magazines of 30 become 120, and another call with false would make that
// 3600.
void ks_Gun::Setup(bool initial) {
  bulletsLeft = bulletsPerClip;
  // Taken as the rest pose that Aim returns to, so the model must not be in its aimed position at
  // this moment.
  DefaultPos = transform().localPosition();
  if (!PlayerCamera)
    PlayerCamera = transform().root().gameObject().getComponentInChildren<engine::Camera>(true);
  if (PlayerCamera) {
    engine::Transform& camera = PlayerCamera->transform();
    WeaponCamera = camera.childCount() > 0 ? camera.child(0).gameObject().ref()
                                           : engine::Ref<engine::GameObject>{};
    DefaultFog = PersistedSettings::RestFieldOfView(world(), PlayerCamera->fieldOfView);
  }
  if (!initial) {
    if (SwayGun) DeafultSmoothSway_ = SwayGun->Smoothness;
    if (AmmoType == AmmunitionType::Bullets) numberOfClips *= bulletsPerClip;
  }
  CanAim = true;

  // Info points at the table entry itself. It stays null for an id outside the table, and OnUpdate
  // then skips the gun entirely.
  Info = nullptr;
  ks_GameData* data = ks_GameData::Instance();
  if (data != nullptr && GunID >= 0 && GunID < static_cast<int>(data->AllWeapons.size()))
    Info = &data->AllWeapons[static_cast<std::size_t>(GunID)];
  else
    engine::Log::error("Gun: {} is not in the weapon table.", GunID);
}

// ---------------------------------------------------------------- draw and put away

void ks_Gun::onEnable() {
  ks_ManagedBehaviour::onEnable();
  if (!isInitialized) Initialized();
  Crosshair.resolve(world());
  FireTypeText.resolve(world());
  PlaySound(TakeSound);
  // Stays false until DrawComplete, which runs after the length DrawWeapon returns, or at once for
  // a gun without an animation.
  CanFire = false;
  if (IWeaponAnimation* animation = Animat()) {
    const float duration = animation->DrawWeapon();
    // The gun and the wait are passed as parameters, not captured: a coroutine keeps its
    // parameters in its own frame, while captures would die with this temporary lambda at the
    // first suspension.
    startRoutine([](ks_Gun* gun, float wait) -> engine::Routine {
      co_await engine::wait::seconds(wait);
      gun->DrawComplete();
    }(this, duration));
  } else {
    DrawComplete();
  }

  // Subscribed only while enabled, so an ammunition kit fills the guns that are out, not the ones
  // put away. The flag keeps these calls paired with those in onDisable.
  if (!*subscribed_) {
    ks_EventHandler::OnKitAmmo().Subscribe(this, &ks_Gun::OnPickUpAmmo);
    ks_EventHandler::OnRoundEnd().Subscribe(this, &ks_Gun::OnRoundEnd);
    TouchHelper->OnFireClick.Subscribe(this, &ks_Gun::OnFire);
    TouchHelper->OnReload.Subscribe(this, &ks_Gun::OnReload);
    *subscribed_ = true;
  }

  if (ICrosshair* crosshair = Crosshair.get()) {
    switch (Type()) {
      case GunType::Knife:
        crosshair->Change(1);
        break;
      case GunType::Shotgun:
        crosshair->Change(2);
        break;
      case GunType::Grenade:
        crosshair->Change(3);
        break;
      default:
        crosshair->Change(0);
        break;
    }
  }
  SetFireTypeName();
}

void ks_Gun::DrawComplete() {
  CanFire = true;
  CanAim = true;
  // A reload cut short by putting the gun away starts again here, after the draw.
  if (inReloadMode) Reload(0.2f);
}

void ks_Gun::onDisable() {
  ks_ManagedBehaviour::onDisable();
  if (*subscribed_) {
    ks_EventHandler::OnKitAmmo().Unsubscribe(this, &ks_Gun::OnPickUpAmmo);
    ks_EventHandler::OnRoundEnd().Unsubscribe(this, &ks_Gun::OnRoundEnd);
    TouchHelper->OnFireClick.Unsubscribe(this, &ks_Gun::OnFire);
    TouchHelper->OnReload.Unsubscribe(this, &ks_Gun::OnReload);
    *subscribed_ = false;
  }
  isAimed = false;
  SetFieldOfView(DefaultFog);
  StopGunRoutines();
  // Remembers the interrupted reload for the next DrawComplete. A request still in its delay has
  // not set isReloading, so it is simply dropped. If DisableWeapon ran first, inReloadMode is
  // already set and stays so.
  if (isReloading) {
    inReloadMode = true;
    isReloading = false;
  }
}

// Shuts the gun down without deactivating its object; onDisable repeats the clean-up when that
// happens. With isFastKill the gun's running routines are left alone.
void ks_Gun::DisableWeapon(bool isFastKill) {
  CanAim = false;
  if (isReloading) {
    inReloadMode = true;
    isReloading = false;
  }
  CanFire = false;
  if (IWeaponAnimation* animation = Animat()) animation->HideWeapon();
  if (ks_GunManager* manager = GManager()) manager->HeadAnimation(0, 1.0f);
  SetFieldOfView(DefaultFog);
  if (!isFastKill) StopGunRoutines();
}

// A stopped burst, throw or stab would otherwise leave its flag set for good
// and lock that fire path; a stopped request must not block the next one.
void ks_Gun::StopGunRoutines() {
  stopAllRoutines();
  isBursting = false;
  grenadeFired = false;
  alreadyKnife = false;
  isFiring = false;
  *reloadPending_ = false;
}

void ks_Gun::OnRoundEnd() {
  // OnUpdate returns at once from now on, which stops input, aiming and spread; onEnable does not
  // set it back.
  m_enable = false;
}

// ---------------------------------------------------------------- per frame

void ks_Gun::OnUpdate() {
  if (!m_enable || Info == nullptr) return;
  // The order matters: InputUpdate sets isAimed and isFiring for the steps after it, and Aim sets
  // the spread limits that UpdateSpread clamps to in the same frame.
  InputUpdate();
  Aim();
  SyncState();
  UpdateSpread();
  if (Type() == GunType::Grenade) OnLauncherNotAmmo();
}

void ks_Gun::InputUpdate() {
  const ks_GameData* data = ks_GameData::Instance();
  if (data != nullptr && data->isChating) return;

  // Needs both the game setting and an IAutoWeaponFire object found at set-up; without either, the
  // gun fires by the button.
  const bool autoFire = data != nullptr && data->AutoWeaponFire && AutoFire;
  if (autoFire) {
    HandleAutoFire();
  } else if (Type() == GunType::Machinegun && TouchHelper->FireDown && m_CanFire()) {
    MachineGun_Fire();
  }

  // Recomputed each frame, so running or a cleared CanAim drops the aim even while the button is
  // held.
  isAimed = TouchHelper->isAim && m_CamAim();
  if (ICrosshair* crosshair = Crosshair.get()) crosshair->OnAim(isAimed);

  const engine::InputState& keys = world().local<engine::InputState>();
  if (keys.getKeyDown(engine::KeyCode::R) && m_CanReload()) Reload(0.2f);

  const GunType type = Type();
  if (type == GunType::Machinegun || type == GunType::Pistol || type == GunType::Burst) {
    if (keys.getKeyDown(engine::KeyCode::B)) ChangeTypeFire();
  }
  // For grenades, knives and auto fire isFiring is left as it is, since the line below would
  // overwrite it every frame.
  if (type == GunType::Grenade || type == GunType::Knife) return;
  if (autoFire) return;
  isFiring = TouchHelper->FireDown && m_CanFire();
}

void ks_Gun::SyncState() {
  ks_PlayerSync* sync = PlayerSync();
  if (sync == nullptr) return;
  PlayerFPState state = PlayerFPState::Idle;
  // The first match wins: firing, aiming, reloading, then running. Reloading hides the first two,
  // so a player who holds the aim button during a reload is still shown reloading.
  if (isFiring && !isReloading) {
    state = isAimed ? PlayerFPState::FireAiming : PlayerFPState::Firing;
  } else if (isAimed && !isReloading) {
    state = PlayerFPState::Aiming;
  } else if (isReloading) {
    state = PlayerFPState::Reloading;
  } else if (ks_FirstPersonController* movement = controller();
             movement != nullptr && movement->State == PlayerState::Running) {
    state = PlayerFPState::Running;
  }
  sync->FPState = state;
}

// Stepped by the frame time, so a burst of fire is as accurate at 30 frames a
// second as at 120.
void ks_Gun::UpdateSpread() {
  const bool crouch = Crosshair && Crosshair->isCrouch();
  const float dt = world().time().deltaTime();
  if (isFiring)
    spread += (crouch ? spreadPerSecond * 0.5f : spreadPerSecond) * dt;
  else
    spread -= decreaseSpreadPerSec * dt;
  // The limits move with stance and aim, so aiming pulls a wide spread down to the smaller
  // maxSpread at once. Crouching halves both the growth and the lower limit: at 2 per second, half
  // a second of crouched fire adds 0.5.
  const float low = BaseSpread();
  if (spread < low)
    spread = low;
  else if (spread > maxSpread)
    spread = maxSpread;
}

void ks_Gun::SetFireTypeName() {
  IWeaponHud* hud = FireTypeText.get();
  if (hud == nullptr) return;
  switch (Type()) {
    case GunType::Machinegun:
      hud->FireTypeText(std::string(ks_GameTexts::FireTypeAuto));
      break;
    case GunType::Burst:
      hud->FireTypeText(std::string(ks_GameTexts::FireTypeSemi));
      break;
    case GunType::Shotgun:
    case GunType::Sniper:
    case GunType::Pistol:
      hud->FireTypeText(std::string(ks_GameTexts::FireTypeSingle));
      break;
    case GunType::Grenade:
    case GunType::Knife:
      hud->FireTypeText("--");
      break;
  }
}

// ---------------------------------------------------------------- queries

bool ks_Gun::FireRatePassed() const {
  if (Info == nullptr) return false;
  // nextFireTime serves as the start of the interval: with a FireRate of 0.1 and nextFireTime at
  // 10.0, this turns true just after 10.1.
  return Info->FireRate < world().time().time() - nextFireTime;
}

bool ks_Gun::m_CanFire() const {
  return bulletsLeft > 0 && CanFire && !isReloading && FireWhileRun();
}

bool ks_Gun::FireWhileRun() const {
  const ks_GameData* data = ks_GameData::Instance();
  if (data != nullptr && data->CanFireWhileRunning) return true;
  // Reads the cache that Initialized filled, since controller() is not const. A player without a
  // controller counts as not running.
  const ks_FirstPersonController* movement = controller_.get();
  return movement == nullptr || movement->State != PlayerState::Running;
}

bool ks_Gun::m_CamAim() const {
  const ks_FirstPersonController* movement = controller_.get();
  return CanAim && (movement == nullptr || movement->State != PlayerState::Running);
}

bool ks_Gun::m_CanReload() const {
  const ks_FirstPersonController* movement = controller_.get();
  const bool running = movement != nullptr && movement->State == PlayerState::Running;
  bool can = bulletsLeft < bulletsPerClip && numberOfClips > 0 && !running && !isReloading;
  if (Type() == GunType::Knife) can = can && nextFireTime >= world().time().time();
  return can;
}

int ks_Gun::GetCompactClips() const {
  // Treats the reserve as rounds and drops the partial magazine: 75 rounds at 30 each give 2. A
  // magazine size of zero gives 0 instead of dividing by it.
  return bulletsPerClip != 0 ? numberOfClips / bulletsPerClip : 0;
}

float ks_Gun::BaseSpread() const {
  return Crosshair && Crosshair->isCrouch() ? baseSpread * 0.5f : baseSpread;
}

ks_GunManager* ks_Gun::GManager() const {
  // Searched anew on each call and null when the root has no manager, so callers check the result.
  return transform().root().gameObject().getComponentInChildren<ks_GunManager>(true).get();
}

IWeaponAnimation* ks_Gun::Animat() {
  // A failed search is remembered too, so a gun without an animation is searched only once, and
  // one added later is not noticed.
  if (!animLooked_) {
    anim_ = gameObject().getComponentInChildren<IWeaponAnimation>(true);
    animLooked_ = true;
  }
  return anim_.get();
}

ks_FirstPersonController* ks_Gun::controller() {
  // Unlike Animat, this searches again on each call until a controller is found; PlayerSync does
  // the same.
  if (!controller_)
    controller_ = transform().root().gameObject().getComponent<ks_FirstPersonController>();
  return controller_.get();
}

ks_PlayerSync* ks_Gun::PlayerSync() {
  if (!sync_) sync_ = transform().root().gameObject().getComponent<ks_PlayerSync>();
  return sync_.get();
}

}  // namespace zorn::game
