/*
 * Reads the damage manager beside it once a frame and draws a single full-screen quad or nothing,
 * keeping no state of its own.
 */
#include "game/player/BloodOverlay.h"

#include <algorithm>

#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/camera.h"
#include "platform/engine/world.h"
#include "platform/render/draw_recorder.h"

namespace zorn::game {

void BloodOverlay::lateUpdate() {
  engine::Ref<ks_PlayerDamageManager> damage = getComponent<ks_PlayerDamageManager>();
  if (!damage || damage->Blood.empty() || damage->dead) return;
  const float alpha = std::clamp(damage->m_alpha, 0.0f, 1.0f);
  if (alpha < kMinAlpha) return;
  const engine::Screen& screen = world().local<engine::Screen>();
  render::DrawRecorder& draw = render::DrawRecorder::of(world());
  draw.setColor(engine::Color{0.6f, 0.0f, 0.0f, alpha});
  draw.texture({0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height)},
               damage->Blood);
  // The colour stays set on the world's shared recorder, so without this reset later draws could
  // come out red and translucent.
  draw.setColor(engine::Color::white());
}

}  // namespace zorn::game
