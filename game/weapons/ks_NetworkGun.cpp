/*
 * Replays a player's shots on a third-person weapon model. Bullets are drawn from the object pool
 * and thrown projectiles are created from the Bullet template; both are set up by replicaShot with
 * zero damage and impact force. LocalGun supplies the shot settings, the sound and the weapon id,
 * which in turn selects the record in the game data. Enabling the model reports that record's type
 * to the ks_PlayerSync on the root object.
 */
#include "game/weapons/ks_NetworkGun.h"
#include "game/core/Noises.h"

#include "game/config/ks_GameData.h"
#include "game/core/ks_BulletSettings.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/player/ks_PlayerSync.h"
#include "game/weapons/WeaponParts.h"
#include "game/weapons/ks_Bullet.h"
#include "game/weapons/ks_Gun.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/rigidbody.h"

namespace zorn::game {

using engine::Quaternion;
using engine::Ref;
using engine::Vector3;

// Leaves out m_PS, the replay counters and reportedUndefined_, so a copy looks up its own player
// and starts counting from zero. A new field has to be added here by hand or copies will get its
// default.
ks_NetworkGun::ks_NetworkGun(const ks_NetworkGun& other) noexcept
    : INetworkGun(other),
      LocalGun(other.LocalGun),
      Bullet(other.Bullet),
      MuzzleFlash(other.MuzzleFlash),
      DesactiveOnOffAmmo(other.DesactiveOnOffAmmo),
      LeftHandPosition(other.LeftHandPosition),
      Source(other.Source),
      WeaponID(other.WeaponID) {}

void ks_NetworkGun::awake() {
  if (!Source) Source = getComponent<audio::AudioSource>();
  if (!Source) Source = gameObject().addComponent<audio::AudioSource>();
  Source->playOnAwake = false;
}

void ks_NetworkGun::onEnable() {
  SetUpType();
}

int ks_NetworkGun::GetWeaponID() {
  // Without a LocalGun the id stays -1, so a later call tries again once the gun is set.
  if (WeaponID == -1 && LocalGun) WeaponID = LocalGun->GunID;
  return WeaponID;
}

const ks_GunInfo& ks_NetworkGun::Info() {
  // Static because the function returns a reference, which must outlive the call.
  static const ks_GunInfo kNone;
  const ks_GameData* data = ks_GameData::Instance();
  if (!LocalGun) {
    // Asked every frame while shown: one line per model is enough.
    if (!reportedUndefined_) {
      engine::Log::error("This tpv weapon: {} has not been defined!", gameObject().name());
      reportedUndefined_ = true;
    }
    return data != nullptr && !data->AllWeapons.empty() ? data->AllWeapons.front() : kNone;
  }
  if (data == nullptr || data->AllWeapons.empty()) return kNone;
  return data->GetWeapon(GetWeaponID());
}

Ref<ks_PlayerSync> ks_NetworkGun::PlayerSync() {
  // The first hit is kept, so the model must already hang under its player's root by then; a miss
  // is looked up again next time.
  if (!m_PS) m_PS = transform().root().gameObject().getComponent<ks_PlayerSync>();
  return m_PS;
}

// Reads LocalGun without a test, so callers check it first.
ks_BulletSettings ks_NetworkGun::replicaShot(float spread) {
  ks_BulletSettings shot;
  shot.WeaponName = Info().Name;
  shot.WeaponID = GetWeaponID();
  shot.Damage = 0.0f;
  shot.ImpactForce = 0.0f;
  shot.MaxSpread = LocalGun->maxSpread;
  shot.Spread = spread;
  shot.Speed = LocalGun->bulletSpeed;
  // The position of the root object, not the point where the replica appears, which is passed at
  // its creation.
  shot.Position = transform().root().position();
  shot.isNetwork = true;
  return shot;
}

void ks_NetworkGun::Fire(float m_spread, Vector3 pos, Quaternion rot) {
  if (LocalGun) {
    Ref<ks_ObjectPooling> pool = ks_ObjectPooling::Instance(world());
    Ref<engine::GameObject> bullet =
        pool ? pool->Instantiate(LocalGun->BulletName, pos, rot) : Ref<engine::GameObject>();
    // Without a pool, or with a pooled object that has no ks_Bullet, nothing is counted, but the
    // shot is still heard.
    if (Ref<ks_Bullet> replica = bullet ? bullet->getComponent<ks_Bullet>() : nullptr) {
      replica->SetUp(replicaShot(m_spread));
      ++ReplayedBullets;
    }
    playFireSound();
  }
  // Outside the LocalGun test: noise and flash need nothing from the first-person gun.
  Noises::Report(world(), gameObject());
  flash();
}

void ks_NetworkGun::GrenadeFire(float s, Vector3 position, Quaternion rotation, Vector3 angular) {
  if (!LocalGun) return;
  // Only the spin is set on the body here; the speed travels in the settings given to SetUp. The
  // throw is counted even if the template lacks either component.
  if (Ref<engine::GameObject> thrown = world().instantiate(Bullet, position, rotation)) {
    if (Ref<physics::Rigidbody> body = thrown->getComponent<physics::Rigidbody>())
      body->setAngularVelocity(angular);
    if (Ref<IProjectile> projectile = thrown->getComponent<IProjectile>())
      projectile->SetUp(replicaShot(s));
    ++ReplayedThrows;
  }
  playFireSound();
}

void ks_NetworkGun::KnifeFire() {
  if (LocalGun) playFireSound();
}

void ks_NetworkGun::DesactiveGrenade(bool active) {
  const GunType type = WeaponType();
  if (type != GunType::Grenade) {
    engine::Log::error("Gun type is not grenade, can't desactive it: {}", GunTypeName(type));
    return;
  }
  if (DesactiveOnOffAmmo) DesactiveOnOffAmmo->setActive(active);
}

void ks_NetworkGun::SetUpType() {
  if (Ref<ks_PlayerSync> sync = PlayerSync()) sync->SetNetworkWeapon(Info().Type);
}

// Relies on the caller having checked LocalGun.
void ks_NetworkGun::playFireSound() {
  // The headless source has no stereo spread; the one-shot keeps every pellet audible.
  if (Source && !LocalGun->FireSound.empty()) Source->playOneShot(LocalGun->FireSound);
}

void ks_NetworkGun::flash() {
  if (!MuzzleFlash) return;
  MuzzleFlash->setActive(true);
  // The callback holds its own reference and tests it when it runs, since the flash object may be
  // destroyed within the 0.05 s.
  Ref<engine::GameObject> flashObject = MuzzleFlash;
  invoke("MuzzleFlash", kMuzzleFlashTime, [flashObject] {
    if (flashObject) flashObject->setActive(false);
  });
}

}  // namespace zorn::game
