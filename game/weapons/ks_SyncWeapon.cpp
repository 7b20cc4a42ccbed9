#include "game/weapons/ks_SyncWeapon.h"

#include "game/player/ks_PlayerSync.h"
#include "platform/engine/transform.h"

namespace zorn::game {

namespace {

// The shot calls of the player sync arrive with the remote-weapon work; until
// a sync offers them the forward sends nothing, as without a sync at all.
template <class Sync>
void forwardFire(Sync& sync, GunType type, float spread, engine::Vector3 position,
                 engine::Quaternion rotation) {
  if constexpr (requires { sync.IsFire(type, spread, position, rotation); })
    sync.IsFire(type, spread, position, rotation);
}

template <class Sync>
void forwardGrenade(Sync& sync, float spread, engine::Vector3 position, engine::Quaternion rotation,
                    engine::Vector3 angular) {
  if constexpr (requires { sync.IsFireGrenade(spread, position, rotation, angular); })
    sync.IsFireGrenade(spread, position, rotation, angular);
}

template <class Sync>
void forwardActiveGrenade(Sync& sync, bool active) {
  if constexpr (requires { sync.SetActiveGrenade(active); }) sync.SetActiveGrenade(active);
}

template <class Sync>
void forwardBlocked(Sync& sync, bool blocked) {
  if constexpr (requires { sync.SetWeaponBlocked(blocked); }) sync.SetWeaponBlocked(blocked);
}

}  // namespace

void ks_SyncWeapon::awake() {
  m_sync = transform().root().gameObject().getComponent<ks_PlayerSync>();
}

// Also found late: the weapon root may be built before the sync is added.
ks_PlayerSync* ks_SyncWeapon::Target() {
  if (!m_sync) m_sync = transform().root().gameObject().getComponent<ks_PlayerSync>();
  return m_sync.get();
}

void ks_SyncWeapon::Firing(GunType m_type, float m_spread, engine::Vector3 position,
                           engine::Quaternion rot) {
  if (ks_PlayerSync* sync = Target()) forwardFire(*sync, m_type, m_spread, position, rot);
}

void ks_SyncWeapon::FiringGrenade(float m_spread, engine::Vector3 position, engine::Quaternion rot,
                                  engine::Vector3 angular) {
  if (ks_PlayerSync* sync = Target()) forwardGrenade(*sync, m_spread, position, rot, angular);
}

void ks_SyncWeapon::SyncOffAmmoGrenade(bool active) {
  if (ks_PlayerSync* sync = Target()) forwardActiveGrenade(*sync, active);
}

void ks_SyncWeapon::SetBlockWeapon(bool isBlock) {
  if (ks_PlayerSync* sync = Target()) forwardBlocked(*sync, isBlock);
}

}  // namespace zorn::game
