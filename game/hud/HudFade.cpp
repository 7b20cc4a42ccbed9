/*
 * Runs a short-lived HUD element's last moments as one routine, measured in frame time.
 */
#include "game/hud/HudFade.h"

#include "platform/engine/world.h"

namespace zorn::game {

engine::Routine FadeOutAndDestroy(engine::Component& owner, engine::Ref<ui::CanvasGroup> alpha,
                                  float delay) {
  co_await engine::wait::seconds(delay);
  if (alpha) {
    while (alpha->alpha() > 0.0f) {
      // A group starting at 0.5 is gone in half a second.
      alpha->setAlpha(alpha->alpha() - owner.world().time().deltaTime());
      co_await engine::wait::nextFrame();
    }
  }
  owner.world().destroy(owner.gameObject().ref());
}

}  // namespace zorn::game
