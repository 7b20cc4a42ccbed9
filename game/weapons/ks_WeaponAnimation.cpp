/*
 * Plays a weapon model's clips and tells callers how long they last, so that gun logic can wait
 * for them. A duration of 0 means that nothing was played or that the clip takes no time. Clip
 * names and speeds come from ApplyClipSet, while awake finds the gun, the manager and the audio
 * source. Bullet-by-bullet reloads run as a routine that also feeds the gun and moves the head,
 * and events in the clips come back through OnAnimationEvent to start sounds and particles.
 */
#include "game/weapons/ks_WeaponAnimation.h"

#include <fmt/format.h>
#include <cmath>

#include "game/core/LogOnce.h"
#include "game/weapons/WeaponClips.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

namespace {

constexpr float kReloadFade = 0.2f;

}  // namespace

void ks_WeaponAnimation::ApplyClipSet(const WeaponClipSet& set) {
  DrawName = set.DrawName;
  TakeOut = set.TakeOut;
  FireAnimations = set.FireAnimations;
  FireAimAnimation = set.FireAimAnimation;
  ReloadName = set.ReloadName;
  FireSpeed = set.FireSpeed;
  DrawSpeed = set.DrawSpeed;
  HideSpeed = set.HideSpeed;
  StartReloadAnim = set.StartReloadAnim;
  InsertAnim = set.InsertAnim;
  AfterReloadAnim = set.AfterReloadAnim;
  InsertSpeed = set.InsertSpeed;
  QuickFireAnim = set.QuickFireAnim;
}

void ks_WeaponAnimation::awake() {
  if (anim::ClipPlayer* clips = player()) clips->defaultWrapMode = anim::WrapMode::Once;
  // References set beforehand are kept. The gun is looked for on the direct parent only, the
  // manager in the whole hierarchy below the root.
  if (!ParentGun && transform().parent() != nullptr)
    ParentGun = transform().parent()->gameObject().getComponent<ks_Gun>();
  if (!GunManager)
    GunManager = transform().root().gameObject().getComponentInChildren<ks_GunManager>(true);
  if (!m_source) m_source = getComponent<audio::AudioSource>();
  if (!m_source) {
    m_source = gameObject().addComponent<audio::AudioSource>();
    m_source->playOnAwake = false;
  }
}

// Looks the clip player up on first use and keeps it. Duration cannot do this lookup, so it
// returns 0 until this method has found one.
anim::ClipPlayer* ks_WeaponAnimation::player() {
  if (!Anim) Anim = getComponent<anim::ClipPlayer>();
  return Anim.get();
}

// Playing time in seconds: a 1.2 s clip at speed 2 takes 0.6 s. An unset or missing clip gives 0
// silently; a speed that is zero, negative or not finite also logs a warning.
float ks_WeaponAnimation::Duration(const std::string& clip, float speed) const {
  if (clip.empty() || !Anim) return 0.0f;
  const anim::ClipState* state = Anim->state(clip);
  if (state == nullptr) return 0.0f;
  if (!std::isfinite(speed) || speed <= 0.0f) {
    WarnOnce(world(),
             fmt::format("Weapon clip \"{}\" has speed {}; it takes no time", clip, speed));
    return 0.0f;
  }
  return state->length() / speed;
}

float ks_WeaponAnimation::PlayFromStart(const std::string& clip, float speed) {
  anim::ClipPlayer* clips = player();
  if (clip.empty() || clips == nullptr) return 0.0f;
  anim::ClipState* state = clips->state(clip);
  if (state == nullptr) {
    WarnOnce(world(), fmt::format("Weapon model {} has no clip \"{}\"", name(), clip));
    return 0.0f;
  }
  // Checked before the state is touched, so a bad speed never reaches the clip.
  const float duration = Duration(clip, speed);
  if (duration <= 0.0f) return 0.0f;
  // Without the rewind, a shot fired while the clip still runs would not start it over.
  clips->rewind(clip);
  state->speed = speed;
  clips->play(clip);
  return duration;
}

float ks_WeaponAnimation::Fire() {
  if (FireAnimations.empty()) return 0.0f;
  const int last = static_cast<int>(FireAnimations.size()) - 1;
  std::size_t index = static_cast<std::size_t>(random_.range(0, last + 1));
  // Falls back to the first clip if the pick is out of range or an empty name. If the first is
  // empty too, PlayFromStart returns 0.
  if (index >= FireAnimations.size() || FireAnimations[index].empty()) index = 0;
  return PlayFromStart(FireAnimations[index], FireSpeed);
}

float ks_WeaponAnimation::AimFire() {
  if (FireAimAnimation.empty()) return 0.0f;
  return PlayFromStart(FireAimAnimation, FireSpeed);
}

float ks_WeaponAnimation::KnifeFire(bool Quickfire) {
  if (FireAimAnimation.empty()) return 0.0f;
  return PlayFromStart(Quickfire && !QuickFireAnim.empty() ? QuickFireAnim : FireAimAnimation,
                       FireSpeed);
}

// A fast throw returns the full time at once while the routine is still drawing: 0.5 s of draw and
// 0.8 s of throw give 1.3 s.
float ks_WeaponAnimation::FireGrenade(bool fastFire) {
  if (!fastFire) return AimFire();
  startRoutine(DrawThenThrow());
  return GetFirePlusDrawLenght();
}

engine::Routine ks_WeaponAnimation::DrawThenThrow() {
  const float draw = DrawWeapon();
  // The throw waits for the draw clip to end; with no draw clip the wait is 0 seconds.
  co_await engine::wait::seconds(draw);
  AimFire();
}

float ks_WeaponAnimation::DrawWeapon() {
  if (DrawName.empty()) return 0.0f;
  return PlayFromStart(DrawName, DrawSpeed);
}

// Unlike the other clips this one reports no duration, and a missing clip is passed over without a
// warning.
void ks_WeaponAnimation::HideWeapon() {
  anim::ClipPlayer* clips = player();
  if (TakeOut.empty() || clips == nullptr) return;
  anim::ClipState* state = clips->state(TakeOut);
  if (state == nullptr) return;
  state->speed = HideSpeed;
  state->time = 0.0f;
  state->wrapMode = anim::WrapMode::Once;
  clips->play(TakeOut);
}

void ks_WeaponAnimation::Reload(float ReloadTime) {
  anim::ClipPlayer* clips = player();
  if (ReloadName.empty() || clips == nullptr) return;
  anim::ClipState* state = clips->state(ReloadName);
  if (state == nullptr) {
    WarnOnce(world(), fmt::format("Weapon model {} has no reload clip \"{}\"", name(), ReloadName));
    return;
  }
  // The clip is stretched to the reload time: a time of 0 would stretch it without end.
  if (!std::isfinite(ReloadTime) || ReloadTime <= 0.0f) {
    WarnOnce(world(),
             fmt::format("Reload time {} of weapon model {} is not above 0; no reload clip",
                         ReloadTime, name()));
    return;
  }
  clips->stop(ReloadName);
  state->wrapMode = anim::WrapMode::Once;
  // Fits the clip to the reload: a 3 s clip for a 2 s reload plays at speed 1.5.
  state->speed = state->length() / ReloadTime;
  clips->play(ReloadName);
}

// The reload time is not used; the length follows from the number of bullets and InsertSpeed.
void ks_WeaponAnimation::SplitReload(float /*ReloadTime*/, int Bullets) {
  startRoutine(InsertBullets(Bullets));
}

// Runs the opening clip, one insert per bullet, then the closing clip. With 0.5 s, four bullets at
// 0.6 s and 0.7 s, that takes 3.6 s. Missing clips or a missing gun skip their step, but the
// bullet waits remain.
engine::Routine ks_WeaponAnimation::InsertBullets(int count) {
  anim::ClipPlayer* clips = player();
  if (clips != nullptr && !StartReloadAnim.empty()) clips->crossFade(StartReloadAnim, kReloadFade);
  if (ParentGun) ParentGun->PlayReloadAudio(0);
  co_await engine::wait::seconds(Duration(StartReloadAnim, 1.0f));

  bool cancelled = false;
  // InsertSpeed is seconds per bullet, not a playback rate. A 0.9 s insert clip at 0.6 therefore
  // plays at speed 1.5, and an unusable value counts as 1 second.
  const float perBullet = std::isfinite(InsertSpeed) && InsertSpeed > 0.0f ? InsertSpeed : 1.0f;
  for (int i = 0; i < count; ++i) {
    if (clips != nullptr && !InsertAnim.empty()) {
      if (anim::ClipState* insert = clips->state(InsertAnim)) {
        insert->wrapMode = anim::WrapMode::Loop;
        insert->speed = insert->length() / perBullet;
        clips->play(InsertAnim);
      }
    }
    if (GunManager) GunManager->HeadAnimation(3, 1.0f);
    if (ParentGun) ParentGun->PlayReloadAudio(1);
    co_await engine::wait::seconds(perBullet);
    if (ParentGun) ParentGun->AddBullet(1);
    // Tested after the bullet is added, so a cancel during an insert still loads that bullet and
    // then stops.
    if (cancelReload) {
      cancelled = true;
      break;
    }
  }
  if (clips != nullptr && !AfterReloadAnim.empty()) clips->crossFade(AfterReloadAnim, kReloadFade);
  if (GunManager) GunManager->HeadAnimation(0, 1.0f);
  // The closing sound belongs to a completed reload; a cancelled one plays only the closing clip.
  if (!cancelled && ParentGun) ParentGun->PlayReloadAudio(2);
  co_await engine::wait::seconds(Duration(AfterReloadAnim, 1.0f));
  // Called after a cancel as well, so the gun is told of the end either way.
  if (ParentGun) ParentGun->FinishReload();
  // Cleared last, otherwise the next reload would stop after its first bullet.
  cancelReload = false;
}

// Only raises a flag that InsertBullets reads between bullets; a clip started by Reload plays on.
void ks_WeaponAnimation::CancelReload() {
  cancelReload = true;
}

// Measures the aimed fire clip, which is also the one a grenade throw plays, not the random ones
// from Fire.
float ks_WeaponAnimation::GetFireLenght() const {
  return Duration(FireAimAnimation, FireSpeed);
}

float ks_WeaponAnimation::GetDrawLenght() const {
  return Duration(DrawName, DrawSpeed);
}

float ks_WeaponAnimation::GetFirePlusDrawLenght() const {
  return GetFireLenght() + GetDrawLenght();
}

// Event names must match exactly; an unknown one is ignored without a warning.
void ks_WeaponAnimation::OnAnimationEvent(const anim::AnimationEvent& event) {
  if (event.name == "FireAudio") {
    FireAudio();
  } else if (event.name == "ReloadSound") {
    ReloadSound(event.argument);
  } else if (event.name == "PlayThrow") {
    PlayThrow();
  } else if (event.name == "PlayParticle") {
    PlayParticle(event.argument);
  } else if (event.name == "StopParticle") {
    StopParticle(event.argument);
  }
}

void ks_WeaponAnimation::FireAudio() {
  if (!m_source || m_Fire.empty()) return;
  m_source->clip = m_Fire;
  m_source->pitch = random_.range(1.0f, 1.5f);
  m_source->play();
}

void ks_WeaponAnimation::ReloadSound(int index) {
  if (!m_source) return;
  switch (index) {
    case 0:
      m_source->playOneShot(Reload_1);
      break;
    case 1:
      m_source->playOneShot(Reload_2);
      // The second reload sound also starts the same head movement as each insert in
      // InsertBullets.
      if (GunManager) GunManager->HeadAnimation(3, 1.0f);
      break;
    case 2:
      if (!Reload_3.empty()) m_source->playOneShot(Reload_3);
      break;
    default:
      break;
  }
}

void ks_WeaponAnimation::PlayThrow() {
  if (GunManager && GunManager->HeadAnimator) GunManager->HeadAnimator->Play("Throw", 0, 0.0f);
}

void ks_WeaponAnimation::PlayParticle(int id) {
  // Covers an index outside the list as well as an empty slot within it.
  if (id < 0 || id >= static_cast<int>(Particles.size()) || !Particles[id]) {
    WarnOnce(world(), fmt::format("Weapon model {} has no particle {} ({} set); not played", name(),
                                  id, Particles.size()));
    return;
  }
  // Set again on each start, because StopParticle leaves the rate at 0.
  Particles[id]->EmissionRate = ParticleRate;
  Particles[id]->Play();
}

void ks_WeaponAnimation::StopParticle(int id) {
  if (id < 0 || id >= static_cast<int>(Particles.size()) || !Particles[id]) {
    WarnOnce(world(), fmt::format("Weapon model {} has no particle {} ({} set); not stopped",
                                  name(), id, Particles.size()));
    return;
  }
  // Ends the effect by cutting off new particles; Play is what raises the rate again.
  Particles[id]->EmissionRate = 0.0f;
}

}  // namespace zorn::game
