#pragma once

// What the player's own components (movement, health, stream) ask of the
// weapons the player carries. The weapons folder builds on the player folder,
// so it implements these; a player without weapons leaves them absent.

#include "game/config/ks_GunInfo.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace zorn::game {

// The weapon manager on the player's weapon root.
class IGunManager {
 public:
  virtual ~IGunManager() = default;
  virtual bool isAimed() const = 0;
  // Weapon id of the held gun, -1 when none; travels in the player stream.
  virtual int GetCurrentGunID() const = 0;
  // Drops the held gun on the ground (death with the game data's DropGunOnDeath).
  virtual void ThrwoCurrent(bool AutoDestroy) = 0;
};

// One third-person weapon model on the body; replays the owner's shots on a
// remote copy without dealing damage.
class INetworkGun : public engine::Component {
 public:
  // Where the body's left hand holds the model (IK); none: the hand is free.
  engine::Ref<engine::GameObject> LeftHandPosition;

  virtual int GetWeaponID() = 0;
  virtual GunType WeaponType() = 0;
  virtual void Fire(float m_spread, engine::Vector3 pos, engine::Quaternion rot) = 0;
  virtual void GrenadeFire(float s, engine::Vector3 position, engine::Quaternion rotation,
                           engine::Vector3 angular) = 0;
  virtual void KnifeFire() = 0;
  virtual void DesactiveGrenade(bool active) = 0;
  // Runs when the model is shown: tells the player sync the weapon's type.
  virtual void SetUpType() = 0;
};

}  // namespace zorn::game
