#pragma once

// One third-person weapon model on a player's body. On the copies of other
// players it replays the owner's shots: a replica bullet or projectile that
// shows tracer, impacts and explosion but deals no damage, the shot sound and
// the muzzle flash. Its settings come from the first-person gun of the same
// weapon on the same player object (LocalGun).

#include <string>

#include "game/config/ks_GunInfo.h"
#include "game/core/ks_BulletSettings.h"
#include "game/player/PlayerWeaponParts.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zorn::audio {
class AudioSource;
}

namespace zorn::game {

class ks_Gun;
class ks_PlayerSync;

class ks_NetworkGun : public INetworkGun {
 public:
  // [Units: s] how long the muzzle flash object stays shown.
  static constexpr float kMuzzleFlashTime = 0.05f;

  ks_NetworkGun() = default;
  ks_NetworkGun(const ks_NetworkGun& other) noexcept;

  engine::Ref<ks_Gun> LocalGun;
  // Template of the projectile a throw replay creates.
  std::string Bullet;
  // Shown for a moment on every replayed shot (optional).
  engine::Ref<engine::GameObject> MuzzleFlash;
  // The grenade in the hand, hidden while the owner's launcher is empty (optional).
  engine::Ref<engine::GameObject> DesactiveOnOffAmmo;
  // Target of the body's left hand.
  engine::Ref<engine::GameObject> LeftHandPosition;
  // Taken from the model at creation; it never plays on its own.
  engine::Ref<audio::AudioSource> Source;
  // Taken from LocalGun on first use.
  int WeaponID = -1;
  engine::Ref<ks_PlayerSync> m_PS;
  // Replica bullets and projectiles made so far.
  int ReplayedBullets = 0;
  int ReplayedThrows = 0;

  void awake() override;
  void onEnable() override;

  int GetWeaponID() override;
  GunType WeaponType() override { return Info().Type; }
  // The game data's record of this weapon; the first record (and an error
  // line) when the model has no LocalGun.
  const ks_GunInfo& Info();
  engine::Ref<ks_PlayerSync> PlayerSync();

  void Fire(float m_spread, engine::Vector3 pos, engine::Quaternion rot) override;
  void GrenadeFire(float s, engine::Vector3 position, engine::Quaternion rotation,
                   engine::Vector3 angular) override;
  void KnifeFire() override;
  void DesactiveGrenade(bool active) override;
  void SetUpType() override;

 private:
  // Effects only: no damage, no push.
  ks_BulletSettings replicaShot(float spread);
  void playFireSound();
  void flash();

  bool reportedUndefined_ = false;
};

}  // namespace zorn::game
