#pragma once

// Sways the weapon holder and rolls the camera root with the player's steps,
// and sounds a footstep at each end of the sway. The sway's parameters are
// chosen every frame from the controller's speed and state; the phase moves
// a fixed amount each physics step, so its pace does not follow the frame rate.

#include "game/weapons/WeaponParts.h"

namespace zorn::game {

class ks_FirstPersonController;

class ks_GunBob : public IGunBob {
 public:
  float WalkSpeedMultiplier = 1.0f, RunSpeedMultiplier = 1.0f;
  float EulerZAmount = 5.0f, RunEulerZAmount = 5.0f, EulerXAmount = 5.0f, RunEulerXAmount = 5.0f;
  float idleBobbingSpeed = 0.1f;
  float WalkOscillationAmount = 0.04f, RunOscillationAmount = 0.1f;
  float WalkLerpSpeed = 2.0f, RunLerpSpeed = 4.0f;
  engine::Vector3 midpoint{0.0f};
  engine::Vector3 localRotation{0.0f};
  engine::Ref<ks_FirstPersonController> motor;
  float timer = 0.0f;
  float lerp = 2.0f;
  float bobbingSpeed = 0.0f;
  float BobbingAmount = 0.0f;
  float eulerZ = 0.0f, eulerX = 0.0f;
  float tempWalkSpeed = 0.0f, tempRunSpeed = 0.0f, tempIdleSpeed = 0.0f;
  float waveslice = 0.0f, waveslice2 = 0.0f;
  bool rightFoot = false;

  void awake() override;
  void update() override;
  void fixedUpdate() override;
};

}  // namespace zorn::game
