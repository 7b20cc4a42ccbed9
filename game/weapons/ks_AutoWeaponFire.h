#pragma once

// The automatic-fire aid (when the game data switches it on): tells the gun
// to shoot once the view has rested on an enemy for WaitToFireTime, filling
// a bar meanwhile. Every death of the local player empties the bar.

#include "game/weapons/WeaponParts.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"

namespace zorn::ui {
class Image;
}

namespace zorn::game {

class ks_GameManager;

class ks_AutoWeaponFire : public IAutoWeaponFire {
 public:
  // [Units: s]
  float WaitToFireTime = 1.0f;
  // [Units: m]
  float ViewRange = 50.0f;
  float SniperRangeMultiplier = 3.0f;
  engine::Ref<engine::GameObject> BarUI;
  engine::Ref<ui::Image> BarImage;
  engine::Ref<engine::Camera> PlayerCamera;
  bool HitSome = false;
  float waitTime = 0.0f;
  engine::Ref<ks_GameManager> GameManager;
  const ks_GunInfo* ActualGun = nullptr;
  float LastOverTime = -1000.0f;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  bool Fire() override;

  void OnLocalPlayerSpawn();
  void OnLocalPlayerDeath();
  void OnChangeWeapon(int GunID);
  // Empties the bar once the view has been off an enemy past the grace.
  void ResetParamt();

 private:
  void TakeCamera();
  void Empty();
  void ShowBar(bool show);
  engine::Transient<engine::Subscription> onSpawn_, onDeath_, onChange_;
};

}  // namespace zorn::game
