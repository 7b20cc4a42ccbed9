// ks_Gun: firing by type, the fire-rate clock, one bullet, the grenade throw,
// the knife stab, automatic fire and the fire-mode switch.

#include <algorithm>

#include "game/config/ks_GameData.h"
#include "game/core/Noises.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_BodyPart.h"
#include "game/weapons/AIDamage.h"
#include "game/weapons/ks_Bullet.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_SyncWeapon.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace zorn::game {

namespace {

// A weapon record with no fire interval would spin the clock forever.
constexpr float kMinFireRate = 0.001f;

}  // namespace

// The floor guarantees that each shot moves the clock forward, which is what ends the loop in
// FireOnClock. A rate of 0 becomes 0.001, so a 16 ms frame owes about 16 shots.
float ks_Gun::FireInterval() const {
  return std::max(Info->FireRate, kMinFireRate);
}

// After an idle pause the clock is pulled up to one frame ago so the press
// fires now. Held fire leaves the clock at or after the previous frame, so a
// frame longer than the interval is no pause: resetting then would drop the
// remainder each frame and fire too fast.
void ks_Gun::CatchUpFireClock() {
  // With a rate of 0.1, a 0.016 frame and now at 10.0, a clock left at 9.5 is before 9.9 and moves
  // to 9.984: one shot is owed, and the next is due at 10.084.
  const float now = world().time().time();
  const float frame = world().time().deltaTime();
  if (nextFireTime < now - std::max(Info->FireRate, frame)) nextFireTime = now - frame;
}

// Shots owed since the clock; each shot advances it by one interval.
template <class Shot>
void ks_Gun::FireOnClock(Shot shot) {
  // The shot passed in must add FireInterval to nextFireTime itself, or the loop would not end.
  // With an interval of 0.05, a 0.12 frame and the clock at 9.93, time 10.0 owes two shots, at
  // 9.93 and 9.98, and leaves the clock at 10.03. A clock already ahead of now owes none.
  CatchUpFireClock();
  const float now = world().time().time();
  while (nextFireTime < now) shot();
}

// ---------------------------------------------------------------- by type

void ks_Gun::MachineGun_Fire() {
  FireOnClock([this] {
    FireOneShot();
    if (IWeaponAnimation* animation = Animat()) {
      if (isAimed)
        animation->AimFire();
      else
        animation->Fire();
    }
    if (Sync) Sync->Firing(Type(), spread, MuzzlePosition(), ParentRotation());
    PlayFireAudio();
    bulletsLeft -= 1;
    nextFireTime += FireInterval();
    EjectShell();
    Kick();
    Shake();
    if (!isAimed) MuzzleFlash();
    AutoReloadCheck(0.2f);
  });
}

// One trigger pull costs one bullet but sends out pelletsPerShot projectiles: with 8 pellets there
// are 8 pooled bullets and 8 network messages, while bulletsLeft falls by 1 and the clock moves
// one interval.
void ks_Gun::ShotGun_Fire() {
  FireOnClock([this] {
    for (int pellet = 0; pellet < pelletsPerShot; ++pellet) {
      FireOneShot();
      if (Sync) Sync->Firing(GunType::Shotgun, spread, MuzzlePosition(), ParentRotation());
    }
    startRoutine(DelayFireSound());
    if (IWeaponAnimation* animation = Animat()) animation->Fire();
    Shake();
    EjectShell();
    nextFireTime += FireInterval();
    bulletsLeft -= 1;
    Kick();
    // The reload delay is counted past the pause before the second sound of DelayFireSound, so the
    // reload does not cut in ahead of it.
    AutoReloadCheck(delayForSecondFireSound + 0.3f);
  });
}

void ks_Gun::Sniper_Fire() {
  FireOnClock([this] {
    FireOneShot();
    if (IWeaponAnimation* animation = Animat()) animation->Fire();
    if (Sync) Sync->Firing(GunType::Sniper, spread, MuzzlePosition(), ParentRotation());
    startRoutine(DelayFireSound());
    bulletsLeft -= 1;
    nextFireTime += FireInterval();
    EjectShell();
    Kick();
    if (ks_GunManager* manager = GManager(); manager != nullptr && manager->HeadAnimator)
      manager->HeadAnimator->Play("Sniper", 0, 0.0f);
    Shake();
    if (!isAimed) MuzzleFlash();
    AutoReloadCheck(delayForSecondFireSound + 0.2f);
  });
}

// A started burst fires all its shots, even past an empty magazine. The shot
// counter is not reset between loops, so after the burst the loop only walks
// the clock up to the present.
engine::Routine ks_Gun::Burst_Fire() {
  // The clock moves only after the last shot of the burst, so between shots it would still let
  // another burst in. isBursting closes that gap, which is why both callers test it before
  // starting this routine.
  burstCounter_ = 0;
  CatchUpFireClock();
  while (nextFireTime < world().time().time()) {
    while (burstCounter_ < roundsPerBurst) {
      isBursting = true;
      FireOneShot();
      burstCounter_ += 1;
      bulletsLeft -= 1;
      Kick();
      EjectShell();
      Shake();
      MuzzleFlash();
      if (Sync) Sync->Firing(GunType::Burst, spread, MuzzlePosition(), ParentRotation());
      if (IWeaponAnimation* animation = Animat()) animation->Fire();
      PlayFireAudio();
      co_await engine::wait::seconds(lagBetweenShots);
    }
    nextFireTime += FireInterval();
    AutoReloadCheck(0.2f);
  }
  isBursting = false;
}

// ---------------------------------------------------------------- one bullet

void ks_Gun::FillBulletSettings() {
  // Refilled for every bullet and projectile, since spread and the shared record can change
  // between shots. Position is that of the hierarchy's root, not the muzzle, and LifeTime carries
  // the weapon's range.
  BulletSettings.Damage = static_cast<float>(Info->Damage);
  BulletSettings.ImpactForce = static_cast<float>(impactForce);
  BulletSettings.MaxSpread = maxSpread;
  BulletSettings.Spread = spread;
  BulletSettings.Speed = bulletSpeed;
  BulletSettings.WeaponName = Info->Name;
  BulletSettings.Position = transform().root().position();
  BulletSettings.WeaponID = GunID;
  BulletSettings.isNetwork = false;
  BulletSettings.LifeTime = static_cast<float>(Info->Range);
}

// Bullets start at the camera so they go where the crosshair points; the
// muzzle only serves the network message and the effects.
void ks_Gun::FireOneShot() {
  FillBulletSettings();
  if (!Pooling) Pooling = ks_ObjectPooling::Instance(world());
  // Without a pool, or when it hands out nothing, no bullet flies, but the crosshair, the noise
  // report and the sound still follow, and the caller still spends the bullet.
  if (Pooling) {
    instancedBullet = Pooling->Instantiate(BulletName, CameraPosition(), ParentRotation());
    if (instancedBullet) {
      if (engine::Ref<ks_Bullet> bullet = instancedBullet->getComponent<ks_Bullet>()) {
        bullet->SetUp(BulletSettings);
        // The relay counts no hit from beyond the weapon's range.
        bullet->LimitRange(static_cast<float>(Info->Range));
      }
    }
  }
  if (ICrosshair* crosshair = Crosshair.get()) crosshair->OnFire();
  Noises::Report(world(), gameObject());
  if (Type() != GunType::Grenade && Source) {
    Source->clip = FireSound;
    Source->play();
  }
  if (bulletsLeft == 0) Reload(0.2f);
}

// ---------------------------------------------------------------- sounds and effects

void ks_Gun::PlayFireAudio() {
  if (!FireSource) return;
  FireSource->clip = FireSound;
  FireSource->play();
}

// Plays the fire sound, then ReloadSound3 after the pause. It runs as a routine so that the pause
// does not hold up the shot, and it uses Source when there is no DelaySource.
engine::Routine ks_Gun::DelayFireSound() {
  PlayFireAudio();
  co_await engine::wait::seconds(delayForSecondFireSound);
  engine::Ref<audio::AudioSource> second = DelaySource ? DelaySource : Source;
  if (second && !ReloadSound3.empty()) second->playOneShot(ReloadSound3);
}

// Tests for zero or less because a burst can overdraw: 3 rounds fired from 2 bullets leave -1.
// Callers lower bulletsLeft first, so the last bullet fired already counts as spent.
void ks_Gun::AutoReloadCheck(float delay) {
  if (bulletsLeft <= 0 && numberOfClips > 0 && AutoReload) Reload(delay);
}

void ks_Gun::Kick() {
  if (RecoilManager) RecoilManager->SetRecoil(RecoilAmount, RecoilSpeed);
}

void ks_Gun::EjectShell() {
  if (shell) shell->Play();
}

void ks_Gun::MuzzleFlash() {
  if (muzzleFlash) muzzleFlash->Play();
}

void ks_Gun::Shake() {
  ks_EventHandler::PlayerLocalShakeEvent(ShakeIntense, 0.25f, 0.03f, isAimed);
}

engine::Vector3 ks_Gun::MuzzlePosition() const {
  return muzzlePoint ? muzzlePoint->transform().position() : transform().position();
}

// Bullets, projectiles and network messages all take the parent's rotation, so they share one
// direction; a gun without a parent uses its own.
engine::Quaternion ks_Gun::ParentRotation() const {
  const engine::Transform* parent = transform().parent();
  return parent != nullptr ? parent->rotation() : transform().rotation();
}

engine::Vector3 ks_Gun::CameraPosition() const {
  return PlayerCamera ? PlayerCamera->transform().position() : transform().position();
}

Team ks_Gun::LocalTeam() const {
  const net::NetworkClient* client = Client();
  return client != nullptr ? GetTeamEnum(client->localPlayer()) : Team::None;
}

engine::Vector3 ks_Gun::CameraForward() const {
  return PlayerCamera ? PlayerCamera->transform().forward() : transform().forward();
}

// ---------------------------------------------------------------- grenade

void ks_Gun::GrenadeFire(bool fastFire) {
  // grenadeFired covers the time from the throw's start to the projectile's release, and the
  // fire-rate test covers the time after it. Only a normal throw turns into a reload when empty; a
  // quick throw skips that test, so its caller checks the count beforehand.
  if (grenadeFired || !FireRatePassed()) return;
  if (!fastFire && bulletsLeft == 0 && numberOfClips > 0) {
    Reload(1.0f);
    return;
  }
  isFiring = true;
  // Raised before the routine starts: it blocks a second throw during the release delay, and
  // FastGrenadeFire waits for it to fall.
  grenadeFired = true;
  startRoutine(ThrowGrenade(fastFire));
}

engine::Routine ks_Gun::ThrowGrenade(bool fastFire) {
  nextFireTime = world().time().time() + Info->FireRate;
  IWeaponAnimation* animation = Animat();
  const float throwLength = animation != nullptr ? animation->FireGrenade(fastFire) : 0.0f;
  float wait = DelayFire;
  // A quick throw has just been brought out, so the draw is waited for as well: a DelayFire of 0.4
  // and a draw of 0.5 release after 0.9 seconds.
  if (fastFire && animation != nullptr) wait += animation->GetDrawLenght();
  co_await engine::wait::seconds(wait);

  // Chosen once and given both to the local projectile and to the network message, so both carry
  // the same spin.
  const engine::Vector3 angular = random_.onUnitSphere() * 10.0f;
  FireOneProjectile(angular);
  bulletsLeft -= 1;
  Kick();
  if (Sync) Sync->FiringGrenade(spread, MuzzlePosition(), ParentRotation(), angular);
  PlayFireAudio();
  isFiring = false;

  // FastGrenadeFire does its own loading, so a quick throw stays out of this branch. Otherwise the
  // reload waits for the rest of the animation: a length of 1.2 with a DelayFire of 0.4 leaves 0.8
  // seconds.
  if (!fastFire && bulletsLeft <= 0 && numberOfClips > 0 && AutoReload) {
    const float rest = throwLength - DelayFire;
    if (rest > 0.0f)
      co_await engine::wait::seconds(rest);
    else
      co_await engine::wait::nextFrame();
    Reload(0.0f);
  }
}

void ks_Gun::FireOneProjectile(engine::Vector3 angular) {
  FillBulletSettings();
  if (!grenade.empty()) {
    engine::Ref<engine::GameObject> projectile =
        world().instantiate(grenade, MuzzlePosition(), ParentRotation());
    if (projectile) {
      if (engine::Ref<physics::Rigidbody> body = projectile->getComponent<physics::Rigidbody>())
        body->setAngularVelocity(angular);
      if (engine::Ref<IProjectile> shot = projectile->getComponentInChildren<IProjectile>())
        shot->SetUp(BulletSettings);
    }
  }
  // Cleared even when no projectile was created, because FastGrenadeFire waits on this flag.
  grenadeFired = false;
}

engine::Routine ks_Gun::FastGrenadeFire(std::function<void()> callBack) {
  IWeaponAnimation* animation = Animat();
  const float length = animation != nullptr ? animation->GetFirePlusDrawLenght() : 0.0f;
  GrenadeFire(true);
  co_await engine::wait::seconds(length);
  // Stopping the gun before the release would lose the throw (always so
  // without an animation, whose length reads 0).
  co_await engine::wait::until([this] { return !grenadeFired; });
  // A throw cut short spent nothing: loading one then would overfill the launcher.
  if (numberOfClips > 0 && bulletsLeft < bulletsPerClip) {
    // One grenade moves straight from the spares into the launcher without a reload: with 1 loaded
    // and 3 spare, the throw leaves 0 and this step makes it 1 and 2.
    numberOfClips -= 1;
    bulletsLeft += 1;
  }
  if (callBack) callBack();
  StopGunRoutines();
  gameObject().setActive(false);
}

// ---------------------------------------------------------------- knife

float ks_Gun::Knife_Fire(bool quickFire) {
  // Stays 0 when the clock owes no stab or there is no animation; IEFastKnife then waits for 0
  // seconds before returning the weapon.
  float result = 0.0f;
  FireOnClock([this, quickFire, &result] {
    isFiring = true;
    // This flag outlasts the stab: KnifeSendFire clears it half a second later, and until then
    // HandleAutoFire starts no further stab, however short the fire interval.
    alreadyKnife = true;
    startRoutine(KnifeSendFire());

    // Exactly what is under the centre of the view within range: no cone.
    const engine::Vector3 origin = CameraPosition();
    const std::optional<physics::PhysicsHit> hit = physics::PhysicsSystem::of(world()).raycast(
        origin, CameraForward(), static_cast<float>(Info->Range));
    if (hit && hit->gameObject) {
      engine::GameObject& target = *hit->gameObject;
      if (target.compareTag("BodyPart")) {
        if (engine::Ref<ks_BodyPart> part = target.getComponent<ks_BodyPart>())
          part->GetDamage(static_cast<float>(Info->Damage), LocalName(), DamageCause::Player,
                          transform().position(), GunID);
      } else if (target.compareTag("AI")) {
        const int view = ks_GameManager::Static(world()).m_view;
        const Team team = LocalTeam();
        bool damaged = false;
        // The health component is tried first and the hit box only without it, so a target that
        // has both is hurt once per stab.
        if (engine::Ref<IAIShooterHealth> health = target.getComponent<IAIShooterHealth>()) {
          health->DoDamage(Info->Damage, Info->Name, transform().position(), view, false, team,
                           false);
          damaged = true;
        } else if (engine::Ref<IAIHitBox> box = target.getComponent<IAIHitBox>()) {
          box->DoDamage(Info->Damage, Info->Name, transform().position(), view, false, team);
          damaged = true;
        }
        if (damaged && Pooling)
          Pooling->Instantiate("blood", hit->point,
                               engine::quat::fromToRotation(engine::vec3::up, hit->normal));
      }
    }

    if (IWeaponAnimation* animation = Animat()) result = animation->KnifeFire(quickFire);
    if (Sync) Sync->Firing(GunType::Knife, 0.0f, CameraPosition(), ParentRotation());
    PlayFireAudio();
    nextFireTime += FireInterval();
    Kick();
    Shake();
    if (ICrosshair* crosshair = Crosshair.get()) crosshair->OnFire();
    isFiring = false;
  });
  return result;
}

engine::Routine ks_Gun::KnifeSendFire() {
  co_await engine::wait::seconds(0.5);
  isFiring = false;
  alreadyKnife = false;
}

void ks_Gun::FastKnifeFire(std::function<void()> callBack) {
  startRoutine(IEFastKnife(std::move(callBack)));
}

engine::Routine ks_Gun::IEFastKnife(std::function<void()> callBack) {
  const float length = Knife_Fire(true);
  co_await engine::wait::seconds(length);
  // The callback comes before the knife is hidden. OnReturnWeapon relies on this when the knife
  // itself is wanted again: it waits a frame and shows it after this hiding.
  if (callBack) callBack();
  gameObject().setActive(false);
}

// ---------------------------------------------------------------- input paths

void ks_Gun::HandleAutoFire() {
  isFiring = AutoFire && AutoFire->Fire();
  if (!isFiring) return;
  switch (Type()) {
    case GunType::Shotgun:
      if (m_CanFire()) ShotGun_Fire();
      break;
    case GunType::Sniper:
      if (m_CanFire()) Sniper_Fire();
      break;
    case GunType::Machinegun:
    case GunType::Pistol:
      if (m_CanFire()) MachineGun_Fire();
      break;
    case GunType::Burst:
      if (m_CanFire() && !isBursting) startRoutine(Burst_Fire());
      break;
    case GunType::Knife:
      if (m_CanFire() && !alreadyKnife) Knife_Fire(false);
      break;
    case GunType::Grenade:
      break;
    default:
      engine::Log::warning("Unknown gun type");
      break;
  }
}

void ks_Gun::OnFire() {
  if (Info == nullptr || !m_enable) return;
  if (const ks_GameData* data = ks_GameData::Instance(); data != nullptr && data->isChating) return;
  const GunType type = Type();
  if (bulletsLeft <= 0 && !isReloading && type != GunType::Knife && !DryFireSound.empty())
    PlaySound(DryFireSound);
  // A shotgun or sniper with at least one round gives up its reload to shoot. The cancel must come
  // before m_CanFire, so that the test sees the state after it.
  if (isReloading && (type == GunType::Shotgun || type == GunType::Sniper) && bulletsLeft >= 1)
    CancelReloading();
  if (!m_CanFire()) return;
  switch (type) {
    case GunType::Shotgun:
      ShotGun_Fire();
      break;
    case GunType::Machinegun:
      break;  // held fire, every frame
    case GunType::Sniper:
      Sniper_Fire();
      break;
    case GunType::Pistol:
      MachineGun_Fire();
      break;
    case GunType::Burst:
      if (!isBursting) startRoutine(Burst_Fire());
      break;
    case GunType::Grenade:
      if (!grenadeFired) GrenadeFire(false);
      break;
    case GunType::Knife:
      Knife_Fire(false);
      break;
    default:
      engine::Log::warning("Unknown gun type");
      break;
  }
}

void ks_Gun::OnReload() {
  if (Info == nullptr || !m_enable) return;
  if (const ks_GameData* data = ks_GameData::Instance(); data != nullptr && data->isChating) return;
  if (m_CanReload()) Reload(0.2f);
}

// The record is shared: the new mode holds for every user of this weapon for
// the rest of the process, respawns included.
void ks_Gun::ChangeTypeFire() {
  // The reference makes the assignments below write into the shared record. The modes cycle from
  // burst to single to automatic and back to burst, passing over those the gun lacks: with only
  // CanSingle and CanAuto set, Pistol and Machinegun alternate. Other types leave at the default
  // case, without the sound.
  GunType& type = Info->Type;
  switch (type) {
    case GunType::Burst:
      if (CanSingle)
        type = GunType::Pistol;
      else if (CanAuto)
        type = GunType::Machinegun;
      break;
    case GunType::Pistol:
      if (CanAuto)
        type = GunType::Machinegun;
      else if (CanSemi)
        type = GunType::Burst;
      break;
    case GunType::Machinegun:
      if (CanSemi)
        type = GunType::Burst;
      else if (CanSingle)
        type = GunType::Pistol;
      break;
    default:
      return;
  }
  if (Source && Source->enabled() && !ReloadSound.empty()) Source->playOneShot(ReloadSound);
  SetFireTypeName();
}

}  // namespace zorn::game
