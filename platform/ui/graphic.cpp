/*
 * Sets a graphic's colour at once or eases it over several frames. fade_ holds the handle of the
 * running fade; both setters stop that routine before touching the colour, so two fades never
 * write color_ in turn.
 */
#include "platform/ui/graphic.h"

#include "platform/engine/world.h"

namespace zorn::ui {

void Graphic::setColor(const Color& color) {
  if (*fade_) stopRoutine(*fade_);
  *fade_ = {};
  color_ = color;
}

void Graphic::crossFadeColor(const Color& target, float duration, bool ignoreTimeScale) {
  if (*fade_) stopRoutine(*fade_);
  *fade_ = {};
  if (duration <= 0.0f || !isActiveAndEnabled()) {
    color_ = target;
    return;
  }
  *fade_ = startRoutine(fadeRoutine(color_, target, duration, ignoreTimeScale));
}

engine::Routine Graphic::fadeRoutine(Color from, Color to, float duration, bool ignoreTimeScale) {
  float elapsed = 0.0f;
  // The first step comes a frame after the start. With a duration of 0.5, a frame of 0.1 moves the
  // colour a fifth of the way.
  while (elapsed < duration) {
    co_await engine::wait::nextFrame();
    const engine::Time& time = world().time();
    elapsed += ignoreTimeScale ? time.unscaledDeltaTime() : time.deltaTime();
    color_ = lerp(from, to, elapsed / duration);
  }
  *fade_ = {};
}

void Graphic::onDisable() {
  *fade_ = {};
}

}  // namespace zorn::ui
