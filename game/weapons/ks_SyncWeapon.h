#pragma once

// The guns' only way to the network: forwards each shot, throw, launcher
// state and weapon block to the player sync on the player's root, which sends
// the remote calls. Without a player sync nothing is sent.

#include "game/config/ks_GunInfo.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace zorn::game {

class ks_PlayerSync;

class ks_SyncWeapon : public engine::Component {
 public:
  // The ks_PlayerSync of the player's root, found at creation.
  engine::Ref<ks_PlayerSync> m_sync;

  void awake() override;

  // Virtual so tests can watch what the guns send.
  virtual void Firing(GunType m_type, float m_spread, engine::Vector3 position,
                      engine::Quaternion rot);
  virtual void FiringGrenade(float m_spread, engine::Vector3 position, engine::Quaternion rot,
                             engine::Vector3 angular);
  virtual void SyncOffAmmoGrenade(bool active);
  virtual void SetBlockWeapon(bool isBlock);

 private:
  ks_PlayerSync* Target();
};

}  // namespace zorn::game
