#pragma once

// Tilts the weapon holder up while the player fires and lets it settle back:
// a pivot made at start carries the holder; each shot raises the tilt target
// (capped by MaxRecoil), by frame time.

#include "game/weapons/WeaponParts.h"

namespace zorn::game {

class ks_GunManager;

class ks_Recoil : public IRecoil {
 public:
  // [Units: degrees]
  float MaxRecoil = 5.0f;
  engine::Ref<engine::GameObject> m_Transform;
  engine::Vector3 RecoilRot{0.0f};
  float Recoil = 0.0f;
  engine::Ref<ks_GunManager> GunManager;
  float RecoilSpeed = 2.0f;

  void start() override;
  void update() override;
  void SetRecoil(float amount, float speed) override;
};

}  // namespace zorn::game
