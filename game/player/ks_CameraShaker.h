#pragma once

// Shakes the camera when the local player is hurt (the shake event): full
// strength for the first three quarters of the shake, fading over the last,
// then exactly back at rest. Disabling it mid-shake puts the camera back at
// rest too, so no offset is left behind.

#include "game/core/ks_ManagedBehaviour.h"
#include "platform/engine/math.h"
#include "platform/engine/random.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"

namespace zorn::game {

class ks_CameraShaker : public Managed<ks_CameraShaker> {
 public:
  engine::Vector3 OrigiPosition{0.0f};
  engine::Quaternion DefaultCamRot{1.0f, 0.0f, 0.0f, 0.0f};

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void OnUpdate() override;

  // `amount` is not used; `duration` in s, `intense` the largest offset factor.
  void OnShake(float amount, float duration, float intense, bool aim);
  bool isShaking() const { return elapsed_ < duration_; }

 private:
  void Rest();
  float elapsed_ = 0.0f;
  float duration_ = 0.0f;
  float intense_ = 0.0f;
  bool aim_ = false;
  engine::Random random_;
  engine::Transient<engine::Subscription> onShake_;
};

}  // namespace zorn::game
