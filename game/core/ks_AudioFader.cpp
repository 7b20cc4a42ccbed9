/*
 * Plays the source from silence after an optional delay, then sets its volume once per frame.
 */
#include "game/core/ks_AudioFader.h"

#include <algorithm>

#include "platform/engine/world.h"

namespace zorn::game {

void ks_AudioFader::onEnable() {
  ASource = getComponent<audio::AudioSource>();
  if (FadeInOnStart) startRoutine(FadeIn());
}

engine::Routine ks_AudioFader::FadeIn() {
  if (!ASource) co_return;
  ASource->volume = 0.0f;
  if (Delay > 0.0f) co_await engine::wait::seconds(Delay);
  // The source may have gone during the wait.
  if (!ASource) co_return;
  ASource->play();
  float progress = 0.0f;
  while (progress < 1.0f) {
    // A zero duration would make the progress NaN and the fade endless.
    progress = FadeDutation > 0.0f ? progress + world().time().deltaTime() / FadeDutation : 1.0f;
    if (!ASource) co_return;
    // TargetVolume caps the curve rather than scaling it: at 0.5, the default curve levels off
    // halfway through.
    ASource->volume =
        std::clamp(FadeInCurve.Evaluate(progress), 0.0f, std::max(TargetVolume, 0.0f));
    co_await engine::wait::nextFrame();
  }
}

}  // namespace zorn::game
