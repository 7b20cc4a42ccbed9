#include "game/weapons/ks_SyncWeapon.h"

#include "game/player/ks_PlayerSync.h"
#include "platform/engine/transform.h"

namespace zorn::game {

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
  if (ks_PlayerSync* sync = Target()) sync->IsFire(m_type, m_spread, position, rot);
}

void ks_SyncWeapon::FiringGrenade(float m_spread, engine::Vector3 position, engine::Quaternion rot,
                                  engine::Vector3 angular) {
  if (ks_PlayerSync* sync = Target()) sync->IsFireGrenade(m_spread, position, rot, angular);
}

void ks_SyncWeapon::SyncOffAmmoGrenade(bool active) {
  if (ks_PlayerSync* sync = Target()) sync->SetActiveGrenade(active);
}

void ks_SyncWeapon::SetBlockWeapon(bool isBlock) {
  if (ks_PlayerSync* sync = Target()) sync->SetWeaponBlocked(isBlock);
}

}  // namespace zorn::game
