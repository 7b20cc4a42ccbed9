/*
 * Forwards hits on one body collider to the health component found among its parents, with the
 * fixed head damage in place of the given one for a head box.
 */
#include "game/bots/ks_AIHitBox.h"

#include "game/bots/ks_AIShooterHealth.h"
#include "platform/physics/collider.h"

namespace zorn::game {

void ks_AIHitBox::awake() {
  if (!m_Collider) m_Collider = getComponent<physics::Collider>();
  if (!AI) AI = getComponentInParent<ks_AIShooterHealth>(true);
}

void ks_AIHitBox::DoDamage(int damage, const std::string& wn, engine::Vector3 direction, int viewID,
                           bool fromBot, Team team) {
  // Without a health component the hit is dropped.
  if (!AI) return;
  AI->DoDamage(isHead ? kHeadDamage : damage, wn, direction, viewID, fromBot, team, isHead);
}

}  // namespace zorn::game
