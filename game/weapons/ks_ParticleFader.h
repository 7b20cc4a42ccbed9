#pragma once

// Fades an effect's particle emission in at start and, when asked, out after
// DestroyTime, then removes the effect once its last particles have died.
// Nothing is drawn headless: rateOverTime and startLifetime stand for the
// effect's particle system, so the effect and tests read the fade.

#include "platform/engine/component.h"

namespace zorn::game {

class ks_ParticleFader : public engine::Component {
 public:
  // Emission change per second of a fade. [Units: particles/s per s]
  static constexpr float kFadeSpeed = 7.0f;

  // Rate reached when fading in. [Units: particles/s]
  float Emission = 12.0f;
  bool StartFadeEmit = false;
  bool DestroyAfterTime = false;
  // [Units: s]
  float DestroyTime = 7.0f;
  // The particle system: its current emission and its particles' lifetime.
  float rateOverTime = 12.0f;  // [Units: particles/s]
  float startLifetime = 1.0f;  // [Units: s]

  void start() override;
  void update() override;
  // Starts the fade-out (and the removal after it).
  void FadeOut();

 private:
  bool fadingIn_ = false;
  bool fadingOut_ = false;
};

}  // namespace zorn::game
