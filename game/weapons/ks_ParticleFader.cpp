/*
 * Moves rateOverTime a little each frame, up to Emission or down to zero, as directed by two flags
 * that start() and FadeOut() set.
 */
#include "game/weapons/ks_ParticleFader.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace zorn::game {

void ks_ParticleFader::start() {
  if (DestroyAfterTime) invoke("FadeOut", DestroyTime, [this] { FadeOut(); });
  if (StartFadeEmit) {
    rateOverTime = 0.0f;
    fadingIn_ = true;
  }
}

void ks_ParticleFader::FadeOut() {
  fadingIn_ = false;
  fadingOut_ = true;
}

void ks_ParticleFader::update() {
  const float step = world().time().deltaTime() * kFadeSpeed;
  if (fadingOut_) {
    // From 12 at 7 per second the fade lasts about 1.7 s.
    rateOverTime -= step;
    if (rateOverTime > 0.0f) return;
    rateOverTime = 0.0f;
    // Cleared so that the removal is requested only once.
    fadingOut_ = false;
    // The last particles die out before the effect goes.
    world().destroy(gameObject().ref(), startLifetime);
  } else if (fadingIn_) {
    rateOverTime += step;
    if (rateOverTime < Emission) return;
    rateOverTime = Emission;
    fadingIn_ = false;
  }
}

}  // namespace zorn::game
