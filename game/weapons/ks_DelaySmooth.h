#pragma once

// The weapon holder's delayed smoothing: every frame its rotation returns
// toward rest, and a fall or a small impact kicks it down and to a random
// side over a short time. By frame time: the same motion per second at any
// frame rate.

#include "game/player/HeadKick.h"
#include "game/weapons/WeaponParts.h"
#include "platform/engine/random.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"

namespace zorn::game {

class ks_DelaySmooth : public ISwaySmooth {
 public:
  ks_DelaySmooth() {
    Smoothness = 3.0f;
    Amount = MovementAmount = 2.0f;
  }
  float maxAmount = 0.05f;
  float m_time = 0.2f;
  float m_ReturnSpeed = 5.0f;
  float SliderAmount = 12.0f;
  float DownAmount = 13.0f;
  engine::Vector3 def{0.0f};
  engine::Quaternion DefaultRot{1.0f, 0.0f, 0.0f, 0.0f};

  void start() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
  void ResetSettings() { Amount = MovementAmount; }
  void OnFall(float amount);
  void OnSmallImpact();

 private:
  HeadKick kick_;
  engine::Random random_;
  engine::Transient<engine::Subscription> onFall_, onImpact_;
};

}  // namespace zorn::game
