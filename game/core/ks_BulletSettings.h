#pragma once

#include <string>

#include "platform/engine/math.h"

namespace zorn::game {

// The parameters of one shot, copied by a bullet or projectile at set-up.
struct ks_BulletSettings {
  // Shown in the kill feed for kills by this shot.
  std::string WeaponName;
  float Damage = 0.0f;
  // Where the shot came from (the shooter); becomes the hit's Direction.
  engine::Vector3 Position{0.0f};
  // Push given to rigid bodies the shot hits.
  float ImpactForce = 0.0f;
  float MaxSpread = 0.0f;
  float Spread = 0.0f;
  // [Units: m/s]
  float Speed = 0.0f;
  // [Units: s] Carried along; bullets and projectiles keep their own lifetimes.
  float LifeTime = 1.5f;
  int WeaponID = 0;
  // A shot replayed from another client: effects only, no damage.
  bool isNetwork = false;
};

}  // namespace zorn::game
