#pragma once

// What the guns and the weapon manager ask of the pieces built beside them.
//
// On the player object (found under the player's root, skipped when absent):
// the weapon animation, recoil, bob, sway, the automatic-fire aid and the
// projectile a launcher throws. They are abstract components so the gun can
// hold them by handle.
//
// In the scene (HUD, crosshair, loadout strip, pick-up manager): plain
// interfaces that the HUD's components implement beside engine::Component;
// they are found by type with FindScenePart and skipped when absent.

#include <string>
#include <vector>

#include "game/core/ks_BulletSettings.h"
#include "game/core/ks_NexoHelper.h"
#include "platform/engine/camera.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/world.h"

namespace zorn::game {

class ks_Gun;
struct ks_GunInfo;

// ---------------------------------------------------------------- player parts

// Clips of one weapon model. Durations in seconds; 0 when the model lacks the clip.
class IWeaponAnimation : public engine::Component {
 public:
  // Plays the draw; returns its duration.
  virtual float DrawWeapon() = 0;
  virtual void HideWeapon() = 0;
  // Return the clip's duration.
  virtual float Fire() = 0;
  virtual float AimFire() = 0;
  // Returns the stab duration.
  virtual float KnifeFire(bool quick) = 0;
  // Returns the throw duration.
  virtual float FireGrenade(bool fast) = 0;
  virtual void Reload(float time) = 0;
  // Inserts `count` bullets one by one; calls back the gun's PlayReloadAudio,
  // AddBullet(1) per bullet and FinishReload.
  virtual void SplitReload(float time, int count) = 0;
  // Ends a per-bullet reload after the bullet being inserted.
  virtual void CancelReload() = 0;
  virtual float GetDrawLenght() const = 0;
  virtual float GetFirePlusDrawLenght() const = 0;
};

class IRecoil : public engine::Component {
 public:
  virtual void SetRecoil(float amount, float speed) = 0;
};

// Weapon bob; the gun lowers it while aiming.
class IGunBob : public engine::Component {
 public:
  float Intensitity = 1.0f;
};

// Weapon sway; the gun smooths it and narrows it while aiming.
class ISwaySmooth : public engine::Component {
 public:
  float Smoothness = 4.0f;
  float Amount = 0.02f;
  float MovementAmount = 0.02f;
};

// True while the view has rested on an enemy long enough to shoot.
class IAutoWeaponFire : public ks_NexoHelper {
 public:
  virtual bool Fire() = 0;
};

// What a launcher's `grenade` template carries.
class IProjectile : public engine::Component {
 public:
  virtual void SetUp(const ks_BulletSettings& settings) = 0;
};

// A particle effect on a weapon model (muzzle flash, shell ejection). Nothing
// is drawn headless; the plays are counted for tests and effects to read.
class WeaponEffect : public engine::Component {
 public:
  void Play() { ++PlayCount; }
  int PlayCount = 0;
  // Particles per second while emitting; clip events switch it. [Limit: >= 0]
  float EmissionRate = 0.0f;
};

// The animator of the first-person head rig (weapon manager's HeadAnimator).
class IHeadAnimator : public engine::Component {
 public:
  // Plays `state` on `layer` from `normalizedTime` (0 = its start).
  virtual void Play(const std::string& state, int layer, float normalizedTime) = 0;
  virtual void CrossFade(const std::string& state, float duration) = 0;
  virtual void SetInteger(const std::string& parameter, int value) = 0;
};

// ---------------------------------------------------------------- scene parts

class ICrosshair {
 public:
  virtual ~ICrosshair() = default;
  // 0 normal, 1 knife, 2 shotgun, 3 grenade.
  virtual void Change(int id) = 0;
  virtual void OnFire() = 0;
  virtual void OnAim(bool aim) = 0;
  virtual void Show(bool show) = 0;
  virtual void SetBlock(bool block) = 0;
  // The local player is crouching (halves the spread bounds and growth).
  virtual bool isCrouch() const = 0;
};

class IWeaponHud {
 public:
  virtual ~IWeaponHud() = default;
  virtual void AddLeftNotifier(const std::string& text) = 0;
  // The fire-mode label ("AUTO", "SEMI", "SINGLE", "--").
  virtual void FireTypeText(const std::string& text) = 0;
};

class IWeaponLoadoutDisplay {
 public:
  virtual ~IWeaponLoadoutDisplay() = default;
  // The four slots; an entry may be none.
  virtual void SetInitLoadout(const std::vector<engine::Ref<ks_Gun>>& guns) = 0;
  virtual void ChangeWeapon(int slot) = 0;
  virtual void ReplaceSlot(int slot, engine::Ref<ks_Gun> gun) = 0;
};

class IPickGunManager {
 public:
  virtual ~IPickGunManager() = default;
  // Throws a weapon on the ground for everyone; info = {clips, bullets}.
  virtual void TrownGun(int id, engine::Vector3 point, const std::vector<int>& info,
                        bool AutoDestroy) = 0;
};

// The first active component of the world that implements I, or null.
template <class I>
I* FindScenePart(const engine::World& world) {
  return world.findInterface<I>();
}

}  // namespace zorn::game
