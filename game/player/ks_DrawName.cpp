/*
 * Draws a name plate in two steps per frame: Decide picks what to show and Draw records it. Decide
 * also leaves the projected point in screen_, which Draw reads, so Draw is valid only after a
 * Decide of the same frame. The round-end event sets isFinish, after which Decide returns Nothing.
 */
#include "game/player/ks_DrawName.h"

#include <algorithm>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/physics_system.h"
#include "platform/render/draw_recorder.h"
#include "platform/ui/text.h"

namespace zorn::game {

using engine::Vector3;

void ks_DrawName::awake() {
  if (const ks_GameData* data = ks_GameData::Instance())
    ShowHealthBar = data->ShowTeamMateHealthBar;
}

void ks_DrawName::onEnable() {
  *roundEnd_ = ks_EventHandler::Of(world()).OnRoundEnd.Connect([this] { isFinish = true; });
}

void ks_DrawName::onDisable() {
  *roundEnd_ = {};
}

Vector3 ks_DrawName::TargetPoint() const {
  return transform().position() + Vector3{0.0f, TargetHeight, 0.0f};
}

// Nothing but the two players' own colliders between the eye and the point.
bool ks_DrawName::InSight(Vector3 eye, Vector3 point) {
  physics::PhysicsSystem& physics = physics::PhysicsSystem::of(world());
  const Vector3 towards = point - eye;
  const float distance = glm::length(towards);
  // Avoids dividing by a zero length when the eye is at the point.
  if (distance < 1e-3f) return true;
  const engine::Transform& mine = transform().root();
  engine::Ref<engine::Camera> camera = engine::Camera::current(world());
  const engine::Transform* viewer = camera ? &camera->transform().root() : nullptr;
  for (const physics::PhysicsHit& hit :
       physics.raycastAll(eye, towards / distance, distance, physics::kAllLayers)) {
    if (!hit.gameObject) continue;
    const engine::Transform& root = hit.gameObject->transform().root();
    // Hits are compared by root object, so every collider below the plate's owner or the camera's
    // owner is ignored. Any other object hit blocks the view, a third player included.
    if (&root == &mine || &root == viewer) continue;
    return false;
  }
  return true;
}

ks_DrawName::Shown ks_DrawName::Decide() {
  engine::Ref<engine::Camera> camera = engine::Camera::current(world());
  if (!camera || isFinish) return Shown::Nothing;
  // The distance runs to the object's origin, not to the raised plate point that is projected and
  // tested for sight.
  m_dist = glm::length(transform().position() - camera->position());
  const Vector3 point = TargetPoint();
  screen_ = camera->worldToScreenPoint(point);
  // A point with no positive depth lies behind the camera, where its x and y would still give a
  // misleading place on screen.
  if (screen_.z <= 0.0f) return Shown::Nothing;
  if (m_dist >= m_HideDistance || !InSight(camera->position(), point)) return Shown::FarIcon;
  return Shown::NameAndBar;
}

void ks_DrawName::lateUpdate() {
  Draw(Decide());
}

void ks_DrawName::Draw(Shown shown) {
  if (shown == Shown::Nothing) return;
  render::DrawRecorder& draw = render::DrawRecorder::of(world());
  const float x = screen_.x;
  const float y = screen_.y;
  if (shown == Shown::FarIcon) {
    draw.setColor(engine::Color::white());
    draw.texture({x - LargeIconSize * 0.5f, y - LargeIconSize * 0.5f, LargeIconSize, LargeIconSize},
                 m_HideTexture);
    return;
  }
  // The name above the point, the bar (if any) between them.
  const float nameBottom = y + (ShowHealthBar ? HealthBarHeight + 2.0f : 2.0f);
  draw.setColor(engine::Color::white());
  draw.text({x - 50.0f, nameBottom, 100.0f, static_cast<float>(FontSize) + 4.0f},
            ui::Text::escapeRichText(m_PlayerName), FontSize);
  if (!ShowHealthBar) return;
  // These defaults give a full bar when neither health source exists. A bot supplies only its
  // health, so its bar keeps a width of 100.
  float full = 100.0f;
  float health = 100.0f;
  if (engine::Ref<ks_PlayerDamageManager> damage = getComponent<ks_PlayerDamageManager>()) {
    full = damage->maxHealth;
    health = damage->health;
  } else if (const IPlateHealth* bot = gameObject().findInterface<IPlateHealth>()) {
    health = bot->PlateHealth();
  }
  // Health beyond the maximum must not draw past the background: 130 of 100 gives a fill of 100.
  const float fill = std::clamp(health, 0.0f, full);
  draw.setColor(HealthBackColor);
  draw.texture({x - full * 0.5f, y, full, HealthBarHeight}, BarTexture);
  draw.setColor(HealthBarColor);
  // Both bars share the left edge, so health drains from the right: with x 500, a maximum of 100
  // and health 40, the fill spans 450 to 490.
  draw.texture({x - full * 0.5f, y, fill, HealthBarHeight}, BarTexture);
  draw.setColor(engine::Color::white());
}

}  // namespace zorn::game
