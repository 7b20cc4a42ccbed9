// ks_Gun: the aim transition, reloading in both ammunition models, the
// per-bullet reload steps, reload sounds, ammunition kits and the launcher's
// loaded-projectile models.

#include <algorithm>

#include <fmt/format.h>

#include "game/config/PersistedSettings.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_SyncWeapon.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

// ---------------------------------------------------------------- aim

void ks_Gun::Aim() {
  // The stored field of view may change in the match; the rest view follows.
  if (PlayerCamera) DefaultFog = PersistedSettings::RestFieldOfView(world(), DefaultFog);
  // A reload uses the rest pose even if isAimed is set. Both branches write the spread limits from
  // the Default values, never from the current ones, so repeated frames do not shrink them
  // further.
  if (!isAimed || isReloading) {
    CurrentPos = DefaultPos;
    CurrentFog = DefaultFog;
    if (GunBob) GunBob->Intensitity = 1.0f;
    if (SwayGun) {
      SwayGun->Smoothness = DeafultSmoothSway_;
      SwayGun->Amount = SwayGun->MovementAmount;
    }
    baseSpread = DefaultSpreat;
    maxSpread = DefaultMaxSpread;
  } else {
    CurrentPos = AimPosition;
    CurrentFog = AimFog;
    if (GunBob) GunBob->Intensitity = 0.01f;
    if (SwayGun) {
      SwayGun->Smoothness = DeafultSmoothSway_ * 2.5f;
      SwayGun->Amount = AimSwayAmount;
    }
    if (Type() == GunType::Sniper) {
      baseSpread = 0.01f;
      maxSpread = 0.01f;
    } else {
      baseSpread = DefaultSpreat * 0.5f;
      maxSpread = DefaultMaxSpread * 0.5f;
    }
  }

  const float dt = world().time().deltaTime();
  engine::Transform& model = transform();
  if (useSmooth)
    model.setLocalPosition(engine::lerp(model.localPosition(), CurrentPos, dt * AimSmooth));
  else
    model.setLocalPosition(engine::moveTowards(model.localPosition(), CurrentPos, dt * AimSmooth));
  // Here the rate is a fraction of the remaining way, while moveTowards above takes the same
  // product as a distance. With AimSmooth 5 and a 0.02 s frame, the smooth model closes 10% of the
  // gap and the field of view 30%.
  const float rate = useSmooth ? dt * AimSmooth * 3.0f : dt * AimSmooth;
  SetFieldOfView(engine::mathf::lerp(FieldOfView(), CurrentFog, rate));
}

void ks_Gun::SetToAim() {
  transform().setLocalPosition(AimPosition);
}

void ks_Gun::SetFieldOfView(float fov) {
  if (PlayerCamera) PlayerCamera->fieldOfView = fov;
}

float ks_Gun::FieldOfView() const {
  return PlayerCamera ? PlayerCamera->fieldOfView : DefaultFog;
}

// ---------------------------------------------------------------- reload

void ks_Gun::Reload(float delay) {
  // reloadPending_ covers the delay before isReloading is set; without it a second request in that
  // gap would start a second reload.
  if (isReloading || *reloadPending_ || !isActiveAndEnabled()) return;
  startRoutine(reload(delay));
}

engine::Routine ks_Gun::reload(float waitTime) {
  *reloadPending_ = true;
  // Firing is locked before the wait, so m_CanFire already refuses shots during the delay.
  isAimed = false;
  CanFire = false;
  co_await engine::wait::seconds(waitTime);
  *reloadPending_ = false;

  // With nothing in reserve the locks set above are undone. A resumed reload passes even at zero,
  // because its magazine may have been the last one and is already paid.
  if (numberOfClips <= 0 && !inReloadMode) {
    isReloading = false;
    CanAim = true;
    CanFire = true;
    inReloadMode = false;
    co_return;
  }
  isReloading = true;

  // The split path returns with isReloading still set and CanFire false; only FinishReload, or
  // putting the gun away, ends that state.
  if (IWeaponAnimation* animation = Animat()) {
    if (Type() == GunType::Shotgun || SplitReloadAnimation) {
      // The animation inserts the bullets and ends the reload (FinishReload).
      animation->SplitReload(Info->ReloadTime,
                             std::min(numberOfClips, bulletsPerClip - bulletsLeft));
      co_return;
    }
    animation->Reload(Info->ReloadTime);
  }
  if (!SoundReloadByAnim) startRoutine(ReloadSoundIE());
  // The magazine is paid when the reload starts; a resumed one was paid already.
  if (AmmoType == AmmunitionType::Clips && !inReloadMode) numberOfClips -= 1;

  co_await engine::wait::seconds(Info->ReloadTime);

  if (AmmoType == AmmunitionType::Bullets) {
    // In this model numberOfClips counts single rounds. With 12 of 30 loaded and 10 in reserve, 10
    // move over, giving 22 loaded and none left.
    const int moved = std::max(0, std::min(numberOfClips, bulletsPerClip - bulletsLeft));
    bulletsLeft += moved;
    numberOfClips -= moved;
  } else {
    // Rounds still in the old magazine are lost: 12 of 30 becomes 30, not 42.
    bulletsLeft = bulletsPerClip;
  }
  isReloading = false;
  CanAim = true;
  CanFire = true;
  inReloadMode = false;
}

// Pays for each round as it goes in, so an interrupted split reload keeps what was inserted. No
// limit is checked here; callers must stay within the count handed to SplitReload.
void ks_Gun::AddBullet(int bullet) {
  if (AmmoType == AmmunitionType::Bullets) numberOfClips -= bullet;
  bulletsLeft += bullet;
}

void ks_Gun::FinishReload() {
  // In the magazine model a split reload is paid here, at its end, where the plain reload pays at
  // its start.
  if (AmmoType == AmmunitionType::Clips) numberOfClips -= 1;
  isReloading = false;
  CanAim = true;
  CanFire = true;
  inReloadMode = false;
}

void ks_Gun::CancelReloading() {
  if (IWeaponAnimation* animation = Animat()) animation->CancelReload();
}

void ks_Gun::PlayReloadAudio(int part) {
  if (SoundReloadByAnim) return;
  switch (part) {
    case 0:
      PlaySound(ReloadSound);
      break;
    case 1:
      PlaySound(ReloadSound2);
      break;
    case 2:
      PlaySound(ReloadSound3);
      break;
    default:
      break;
  }
}

// Runs beside reload() and only times sounds and head poses. With three clips and a ReloadTime of
// 3 s, they play at 0, 1 and 2 s and the head rests at 2.65 s. An empty clip name skips its wait
// too, so later sounds move forward.
engine::Routine ks_Gun::ReloadSoundIE() {
  const float third = Info->ReloadTime / 3.0f;
  if (!ReloadSound.empty()) {
    PlaySound(ReloadSound);
    HeadAnimation(1);
  }
  if (!ReloadSound2.empty()) {
    if (Type() != GunType::Shotgun) {
      co_await engine::wait::seconds(third);
      PlaySound(ReloadSound2);
    } else {
      // A shotgun without a per-bullet animation: one click per missing shell.
      const int missing = bulletsPerClip - bulletsLeft;
      // For a third of 1 s and four missing shells, each wait is 0.275 s. With none missing the
      // loop does not run, so the division by zero is never reached.
      for (int i = 0; i < missing; ++i) {
        co_await engine::wait::seconds(third / static_cast<float>(missing) + 0.025f);
        PlaySound(ReloadSound2);
      }
    }
  }
  if (!ReloadSound3.empty()) {
    co_await engine::wait::seconds(third);
    PlaySound(ReloadSound3);
    HeadAnimation(2);
  }
  co_await engine::wait::seconds(0.65);
  HeadAnimation(0);
}

void ks_Gun::HeadAnimation(int state) {
  if (ks_GunManager* manager = GManager()) manager->HeadAnimation(state, 1.0f);
}

void ks_Gun::PlaySound(const std::string& clip) {
  if (Source && !clip.empty()) Source->playOneShot(clip);
}

// ---------------------------------------------------------------- ammunition

void ks_Gun::OnPickUpAmmo(int bullets, int t_clips, int projectiles) {
  const GunType type = Type();
  if (type == GunType::Knife) return;
  if (AmmoType == AmmunitionType::Clips) {
    // The check keeps a count already above the maximum from being cut down by the min.
    if (numberOfClips < maxNumberOfClips)
      numberOfClips = std::min(maxNumberOfClips, numberOfClips + t_clips);
    return;
  }
  const std::string name = Info != nullptr ? Info->Name : std::string();
  if (type == GunType::Grenade) {
    numberOfClips += projectiles;
    if (IWeaponHud* hud = FireTypeText.get())
      hud->AddLeftNotifier(fmt::format("+{} {}", projectiles, name));
    return;
  }
  // Whole magazines are turned into rounds: 20 bullets and 2 magazines of 30 add 80. Unlike the
  // magazine model, no maximum applies.
  const int added = bullets + t_clips * bulletsPerClip;
  numberOfClips += added;
  if (IWeaponHud* hud = FireTypeText.get())
    hud->AddLeftNotifier(fmt::format("+{} {} Bullets", added, name));
}

// ---------------------------------------------------------------- launcher

void ks_Gun::OnLauncherNotAmmo() {
  // With a round loaded the models keep their last state, so those shown by a reload stay visible
  // after it. Once empty, they show only while reloading, and activeGrenade limits the sync call
  // to actual changes.
  if (bulletsLeft > 0) return;
  const bool shown = isReloading;
  for (const engine::Ref<engine::GameObject>& model : OnAmmoLauncher)
    if (model) model->setActive(shown);
  if (shown != activeGrenade) {
    activeGrenade = shown;
    if (Sync) Sync->SyncOffAmmoGrenade(shown);
  }
}

}  // namespace zorn::game
