/*
 * An impact event starts a kick on the head's transform; each update then either steps that kick
 * or, with none running, eases the head towards a roll taken from the pointer.
 */
#include "game/player/ks_TilHead.h"

#include "game/core/ks_EventHandler.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

void ks_TilHead::awake() {
  ks_ManagedBehaviour::awake();
  if (!m_transform) m_transform = gameObject().ref();
}

void ks_TilHead::onEnable() {
  ks_ManagedBehaviour::onEnable();
  *onImpact_ = ks_EventHandler::OnSmallImpact().Connect(this, &ks_TilHead::OnSmallImpact);
}

void ks_TilHead::onDisable() {
  ks_ManagedBehaviour::onDisable();
  *onImpact_ = engine::Subscription{};
}

void ks_TilHead::OnSmallImpact() {
  if (m_transform)
    kick_.Start(m_transform->transform(), engine::quat::euler(DownAmount, 0, 0), m_time);
}

void ks_TilHead::OnUpdate() {
  if (!m_transform) return;
  engine::Transform& head = m_transform->transform();
  const float dt = world().time().deltaTime();
  // The early return leaves the rotation to the kick, so the roll blend below cannot pull against
  // it.
  if (kick_.Running()) {
    kick_.Step(head, dt);
    return;
  }
  const engine::InputState& input = world().local<engine::InputState>();
  float roll = engine::mathf::clamp(-input.getAxis("Mouse X") * tiltAngle, -tiltAngle, tiltAngle);
  // Halved after the clamp, so the limit halves too: 6 becomes 3.
  if (input.getKey(engine::KeyCode::Mouse1)) roll *= 0.5f;
  // Blends from the current rotation: with smooth 4, a 0.02 s frame covers 8% of the gap.
  head.setLocalRotation(
      engine::quat::lerp(head.localRotation(), engine::quat::euler(0, 0, roll), dt * smooth));
}

}  // namespace zorn::game
