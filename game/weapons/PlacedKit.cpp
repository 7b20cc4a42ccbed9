/*
 * Lets the local player collect a kit by standing on it. An update runs a chain of tests on
 * player, distance and need, then asks the item manager for the kit by id and hands nothing over
 * itself. Give() is the separate second step, which passes the kit's content on through the event
 * handler.
 */
#include "game/weapons/PlacedKit.h"

#include <cmath>

#include "game/core/ks_EventHandler.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/weapons/ks_ItemManager.h"
#include "platform/engine/world.h"

namespace zorn::game {

using engine::Ref;

namespace {
// [Units: s] between two asks of one kit while standing on it.
constexpr float kAskInterval = 1.0f;
}  // namespace

void PlacedKit::OnUpdate() {
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  const engine::GameObject* player = manager ? manager->OurPlayer.get() : nullptr;
  if (player == nullptr || !ks_GameManager::Static(world()).isAlive || m_id < 0) return;
  const engine::Vector3 to = player->transform().position() - transform().position();
  // With Reach 1.5, ground offsets of 1.2 and 0.8 give 1.44 and pass, while 1.2 and 1.0 give 1.56
  // and fail.
  if (std::hypot(to.x, to.z) > Reach || std::abs(to.y) > 2.5f || !Wanted()) return;
  const float now = world().time().time();
  if (now < nextAsk_) return;
  // Set before the manager lookup, so an absent manager uses up the interval too.
  nextAsk_ = now + kAskInterval;
  if (Ref<ks_ItemManager> items = ks_ItemManager::Instance()) items->RequestKit(m_id);
}

void ks_AmmoKit::Give() {
  ks_EventHandler::OnAmmo(Bullets, Clips, Projectiles);
}

void ks_MedicalKit::Give() {
  ks_EventHandler::PickUpEvent(m_amount);
}

bool ks_MedicalKit::Wanted() const {
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  if (!manager || !manager->OurPlayer) return false;
  Ref<ks_PlayerDamageManager> damage =
      manager->OurPlayer->getComponentInChildren<ks_PlayerDamageManager>(true);
  return damage && damage->health < damage->maxHealth;
}

}  // namespace zorn::game
