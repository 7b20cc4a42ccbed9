/*
 * Writes the text if there is one and schedules the object's destruction either way.
 */
#include "game/hud/ks_UILeftNotifier.h"

#include "platform/engine/world.h"

namespace zorn::game {

void ks_UILeftNotifier::SetInfo(const std::string& t, float time) {
  if (m_Text) m_Text->text = t;
  world().destroy(gameObject().ref(), time);
}

}  // namespace zorn::game
