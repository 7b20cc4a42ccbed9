#pragma once

// The clips of one first-person weapon model, played by name on the model's
// clip player: draw, put away, hip and aimed fire, stab, throw, the whole
// magazine reload stretched to the reload time, and the per-shell reload
// (start, one insert per bullet, after). The durations it returns are the
// clips' lengths over their speeds, so the gun's timing follows the content.
// Sounds, muzzle particles and the head rig's throw are set off by events
// authored in the clips (OnAnimationEvent).

#include <string>
#include <vector>

#include "game/weapons/WeaponParts.h"
#include "platform/anim/clip_player.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"

namespace zorn::audio {
class AudioSource;
}

namespace zorn::game {

class ks_Gun;
class ks_GunManager;
struct WeaponClipSet;

class ks_WeaponAnimation : public IWeaponAnimation, public anim::AnimationEventReceiver {
 public:
  // Clip names; empty: the model has no such clip.
  std::string DrawName, TakeOut;
  std::vector<std::string> FireAnimations;
  std::string FireAimAnimation, ReloadName;
  float FireSpeed = 1.0f, DrawSpeed = 1.0f, HideSpeed = 1.0f;
  std::string StartReloadAnim, InsertAnim, AfterReloadAnim;
  // [Units: s per inserted bullet] [Limit: > 0]
  float InsertSpeed = 1.0f;
  std::string QuickFireAnim;
  std::vector<engine::Ref<WeaponEffect>> Particles;
  float ParticleRate = 5.0f;
  engine::Ref<audio::AudioSource> m_source;
  std::string Reload_1, Reload_2, Reload_3, m_Fire;
  engine::Ref<ks_Gun> ParentGun;
  engine::Ref<ks_GunManager> GunManager;
  bool cancelReload = false;
  engine::Ref<anim::ClipPlayer> Anim;

  // Takes the names and speeds of a content set (the clips go on the player).
  void ApplyClipSet(const WeaponClipSet& set);

  void awake() override;

  float Fire() override;
  float AimFire() override;
  float KnifeFire(bool Quickfire) override;
  float FireGrenade(bool fastFire) override;
  float DrawWeapon() override;
  void HideWeapon() override;
  void Reload(float ReloadTime) override;
  void SplitReload(float ReloadTime, int Bullets) override;
  void CancelReload() override;
  float GetFireLenght() const;
  float GetDrawLenght() const override;
  float GetFirePlusDrawLenght() const override;

  // Clip events: FireAudio, ReloadSound(index), PlayThrow, PlayParticle(id),
  // StopParticle(id).
  void OnAnimationEvent(const anim::AnimationEvent& event) override;
  void FireAudio();
  void ReloadSound(int index);
  void PlayThrow();
  void PlayParticle(int id);
  void StopParticle(int id);

 private:
  anim::ClipPlayer* player();
  // Rewinds, sets the speed, plays; the clip's duration at that speed (0 when missing).
  float PlayFromStart(const std::string& clip, float speed);
  float Duration(const std::string& clip, float speed) const;
  engine::Routine InsertBullets(int count);
  engine::Routine DrawThenThrow();

  engine::Random random_;
};

}  // namespace zorn::game
