#pragma once

// The local player's first-person weapon: one per weapon model under the
// player's weapon root, one drawn at a time (the weapon manager switches).
// While drawn it reads the fire controls every frame, fires by type, spends
// and reloads ammunition, moves between rest and aim, widens and narrows the
// spread, and reports each shot: a pooled bullet (or a fresh projectile), the
// weapon sync for the other clients, the first-person state, camera shake,
// recoil and the crosshair.
//
// The weapon's game-wide numbers (damage, fire rate, reload time, range) are
// the game data's record `Info`; everything below is authored per model.
// Firing lives in ks_GunFire.cpp, reload/aim/ammunition in ks_GunReload.cpp,
// set-up, drawing and input in ks_GunSetup.cpp.

#include <functional>
#include <string>
#include <vector>

#include "game/config/ks_GameData.h"
#include "game/core/ks_BulletSettings.h"
#include "game/weapons/WeaponParts.h"
#include "game/weapons/ks_GunBase.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_part.h"
#include "platform/engine/transient.h"

namespace zorn::audio {
class AudioSource;
}

namespace zorn::game {

class ks_FirstPersonController;
class ks_GunManager;
class ks_ObjectPooling;
class ks_PlayerSync;
class ks_SyncWeapon;
struct WeaponInput;

class ks_Gun : public Managed<ks_Gun, ks_GunBase> {
 public:
  ks_Gun() = default;
  // A copy takes every field; handles into the copied tree are remapped.
  ks_Gun(const ks_Gun& other) noexcept;

  // ---- authored settings (construction defaults) ----
  // The animation plays the reload sounds; the gun plays none of its own.
  bool SoundReloadByAnim = false;
  // Clip names. ReloadSound also clicks on the fire-mode switch; ReloadSound3
  // is also the delayed second fire sound of shotguns and sniper rifles.
  std::string TakeSound;
  std::string FireSound;
  std::string DryFireSound;
  std::string ReloadSound;
  std::string ReloadSound2;
  std::string ReloadSound3;
  // Source of the delayed second fire sound; Source when none.
  engine::Ref<audio::AudioSource> DelaySource;
  // Object-pool ring of the bullets.
  std::string BulletName = "bullet";
  // Template name of the projectile a Grenade-type weapon throws.
  std::string grenade;
  engine::Ref<WeaponEffect> muzzleFlash;
  engine::Ref<engine::GameObject> muzzlePoint;
  engine::Ref<WeaponEffect> shell;
  // Local position of the model while aiming.
  engine::Vector3 AimPosition{0.0f};
  // Local position at rest; captured at set-up.
  engine::Vector3 DefaultPos{0.0f};
  // Target local position this frame.
  engine::Vector3 CurrentPos{0.0f};
  // Aiming is allowed (off while drawing, putting away, reloading).
  bool CanAim = false;
  // Aim transition by interpolation (true) or at constant speed (false).
  bool useSmooth = true;
  // Aim transition rate. [Units: 1/s, or m/s without useSmooth]
  float AimSmooth = 10.0f;
  // Camera shake per shot.
  float ShakeIntense = 0.03f;
  // Field of view while aiming. [Units: degrees]
  float AimFog = 50.0f;
  // Field of view at rest; captured at set-up. [Units: degrees]
  float DefaultFog = 60.0f;
  float CurrentFog = 60.0f;
  // The sway's smoothness at rest; captured at set-up.
  float DeafultSmoothSway_ = 0.0f;
  // Fire modes the switch may select: Machinegun, Burst, Pistol.
  bool CanAuto = true;
  bool CanSemi = true;
  bool CanSingle = true;
  // Pellets per shotgun shot.
  int pelletsPerShot = 10;
  // [Units: s]
  float delayForSecondFireSound = 0.45f;
  int roundsPerBurst = 3;
  // Pause between the shots of a burst. [Units: s]
  float lagBetweenShots = 0.5f;
  bool isBursting = false;
  // A launcher's loaded-projectile models, hidden while it is empty.
  std::vector<engine::Ref<engine::GameObject>> OnAmmoLauncher;
  // Push given to rigid bodies a bullet hits.
  int impactForce = 50;
  // [Units: m/s]
  float bulletSpeed = 200.0f;
  // Reload by itself when the magazine runs dry.
  bool AutoReload = true;
  // Reload one bullet at a time (shotguns always do).
  bool SplitReloadAnimation = false;
  // Magazine size.
  int bulletsPerClip = 50;
  // Spare ammunition: whole magazines (Clips) or single bullets (Bullets; the
  // authored count is multiplied by bulletsPerClip at initialisation).
  int numberOfClips = 5;
  // Cap of spare magazines from kits in the Clips model.
  int maxNumberOfClips = 10;
  // Throw start to projectile release. [Units: s]
  float DelayFire = 0.85f;
  float baseSpread = 1.0f;
  float maxSpread = 4.0f;
  // Spread added per second of firing. [Units: 1/s]
  float spreadPerSecond = 0.2f;
  float spread = 0.0f;
  // Spread removed per second without firing. [Units: 1/s]
  float decreaseSpreadPerSec = 0.5f;
  float AimSwayAmount = 0.01f;
  // baseSpread and maxSpread as authored; captured at initialisation.
  float DefaultSpreat = 0.0f;
  float DefaultMaxSpread = 0.0f;
  bool isReloading = false;
  // The fire-rate clock. [Units: s of game time]
  float nextFireTime = 0.0f;
  float RecoilAmount = 5.0f;
  float RecoilSpeed = 2.0f;
  // Takes input; cleared for good at round end.
  bool m_enable = true;

  // ---- collaborators, found at initialisation ----
  engine::Ref<IGunBob> GunBob;
  engine::Ref<ISwaySmooth> SwayGun;
  engine::Ref<ks_SyncWeapon> Sync;
  engine::Ref<IRecoil> RecoilManager;
  engine::ScenePart<ICrosshair> Crosshair;
  WeaponInput* TouchHelper = nullptr;
  engine::Ref<IAutoWeaponFire> AutoFire;

  // ---- runtime state ----
  bool activeGrenade = true;
  bool alreadyKnife = false;
  engine::Ref<audio::AudioSource> Source;
  // The first child of the player camera.
  engine::Ref<engine::GameObject> WeaponCamera;
  engine::ScenePart<IWeaponHud> FireTypeText;
  // An interrupted reload resumes when the weapon is drawn again.
  bool inReloadMode = false;
  AmmunitionType AmmoType = AmmunitionType::Bullets;
  engine::Ref<engine::Camera> PlayerCamera;
  engine::Ref<audio::AudioSource> FireSource;
  // Firing is allowed (off while drawing, putting away, reloading).
  bool CanFire = false;
  engine::Ref<ks_ObjectPooling> Pooling;
  bool isInitialized = false;
  // One shot, refilled for every shot.
  ks_BulletSettings BulletSettings;
  bool grenadeFired = false;
  engine::Ref<engine::GameObject> instancedBullet;

  // ---- lifecycle ----
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void OnUpdate() override;

  // ---- operations used by other parts ----
  // One-time set-up; a second call does nothing.
  void Initialized();
  // The fresh state: a full magazine, rest pose, the record for GunID.
  void Setup(bool initial);
  // Put away by the weapon manager before a switch.
  void DisableWeapon(bool isFastKill);
  // Quick stab while another weapon was held; callBack runs when it is over.
  void FastKnifeFire(std::function<void()> callBack);
  // Quick throw, run as a routine of the weapon manager.
  engine::Routine FastGrenadeFire(std::function<void()> callBack);
  // Ammunition kit (event bus OnKitAmmo), or a carried weapon picked up again.
  void OnPickUpAmmo(int bullets, int t_clips, int projectiles);
  void OnRoundEnd();
  // The fire and reload buttons.
  void OnFire();
  void OnReload();
  // Puts the model at AimPosition at once (the sniper scope).
  void SetToAim();
  // Steps of the per-bullet reload, called by the weapon animation.
  void AddBullet(int bullet);
  void FinishReload();
  // part 0, 1 or 2; other values do nothing.
  void PlayReloadAudio(int part);
  void CancelReloading();
  // Requests a reload after `delay` seconds; ignored while one is under way or pending.
  void Reload(float delay);
  void Aim();
  void OnLauncherNotAmmo();
  void SetFireTypeName();

  // ---- queries ----
  // More than one fire interval has passed since the fire-rate clock.
  bool FireRatePassed() const;
  bool m_CanFire() const;
  bool FireWhileRun() const;
  bool m_CamAim() const;
  bool m_CanReload() const;
  // Spare ammunition as whole magazines.
  int GetCompactClips() const;
  // baseSpread, halved while crouching.
  float BaseSpread() const;
  GunType Type() const { return Info != nullptr ? Info->Type : GunType::Machinegun; }
  ks_GunManager* GManager() const;
  IWeaponAnimation* Animat();
  ks_FirstPersonController* controller();
  ks_PlayerSync* PlayerSync();
  // A reload request is waiting out its delay.
  bool isReloadPending() const { return *reloadPending_; }

 private:
  // Firing (ks_GunFire.cpp).
  template <class Shot>
  void FireOnClock(Shot shot);
  // Pulls an idle fire clock up to the present so a press fires at once.
  void CatchUpFireClock();
  void MachineGun_Fire();
  void ShotGun_Fire();
  void Sniper_Fire();
  engine::Routine Burst_Fire();
  void FireOneShot();
  void GrenadeFire(bool fastFire);
  engine::Routine ThrowGrenade(bool fastFire);
  void FireOneProjectile(engine::Vector3 angular);
  float Knife_Fire(bool quickFire);
  engine::Routine KnifeSendFire();
  engine::Routine IEFastKnife(std::function<void()> callBack);
  void HandleAutoFire();
  void ChangeTypeFire();
  void PlayFireAudio();
  engine::Routine DelayFireSound();
  void AutoReloadCheck(float delay);
  void Kick();
  void EjectShell();
  void Shake();
  void MuzzleFlash();
  engine::Vector3 MuzzlePosition() const;
  engine::Quaternion ParentRotation() const;
  engine::Vector3 CameraPosition() const;
  engine::Vector3 CameraForward() const;
  // Info->FireRate, kept above zero so the clock always advances.
  float FireInterval() const;
  Team LocalTeam() const;
  void FillBulletSettings();
  // Per frame (ks_GunSetup.cpp).
  void InputUpdate();
  void SyncState();
  void UpdateSpread();
  void DrawComplete();
  void StopGunRoutines();
  // Reload (ks_GunReload.cpp).
  engine::Routine reload(float waitTime);
  engine::Routine ReloadSoundIE();
  void HeadAnimation(int state);
  void PlaySound(const std::string& clip);
  void SetFieldOfView(float fov);
  float FieldOfView() const;

  engine::Ref<IWeaponAnimation> anim_;
  bool animLooked_ = false;
  engine::Ref<ks_FirstPersonController> controller_;
  engine::Ref<ks_PlayerSync> sync_;
  // Runtime flags a copy must not inherit.
  engine::Transient<bool> reloadPending_;
  engine::Transient<bool> subscribed_;
  int burstCounter_ = 0;
  // Spin of thrown projectiles.
  engine::Random random_;
};

}  // namespace zorn::game
