/*
 * Flies a carrier to its drop point and replaces it with a kit there. SepUp arms the flight, and
 * OnUpdate does nothing before that. KitId is not part of SepUp and must be set before Arrive
 * reads it.
 */
#include "game/weapons/ks_AirInstance.h"

#include <algorithm>

#include "game/weapons/PlacedKit.h"
#include "game/weapons/ks_ItemManager.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::game {

void ks_AirInstance::SepUp(engine::Vector3 t_pos, float t_speed, int type) {
  m_Position = t_pos;
  m_speed = t_speed;
  m_type = type;
  InfoRecive = true;
}

void ks_AirInstance::OnUpdate() {
  if (!InfoRecive) return;
  // Covers a share of the remaining distance, so the carrier slows as it nears: speed 1 with 0.1 s
  // frames closes 0.22 of the gap each time.
  const float f = std::min(1.0f, m_speed * std::min(1.0f, world().time().deltaTime() * 2.2f));
  const engine::Vector3 at = transform().position();
  transform().setPosition(at + (m_Position - at) * f);
  if (engine::distance(transform().position(), m_Position) <= 0.02f) Arrive();
}

void ks_AirInstance::Arrive() {
  // Cleared first so that a later update cannot drop a second kit.
  InfoRecive = false;
  engine::Ref<ks_ItemManager> items = ks_ItemManager::Instance();
  if (items) {
    engine::Ref<engine::GameObject> object =
        world().createObject(fmt::format("Kit{}", KitId), items->gameObject().ref());
    object->transform().setPosition(m_Position);
    engine::Ref<PlacedKit> kit;
    if (m_type == 1)
      kit = object->addComponent<ks_AmmoKit>();
    else
      kit = object->addComponent<ks_MedicalKit>();
    kit->m_id = KitId;
    kit->typekit = 2;
    items->AddDropped(kit);
  }
  world().destroy(gameObject().ref());
}

}  // namespace zorn::game
