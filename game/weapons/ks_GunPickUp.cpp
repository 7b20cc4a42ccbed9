/*
 * Compares the local player's position with the item's each frame and drives the HUD prompt from
 * the result. Offer acts only when that result changes: entering makes this item the pick-up
 * manager's LastTrigger, and leaving hides the prompt. The E key counts only for the item in
 * LastTrigger, so among overlapping items the one entered last answers. PickUp sends nothing but
 * the item id and hides the prompt without clearing Into.
 */
#include "game/weapons/ks_GunPickUp.h"

#include <cmath>

#include "game/config/ks_GameData.h"
#include "game/match/ks_GameManager.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_PickGunManager.h"
#include "platform/engine/world.h"

namespace zorn::game {

using engine::Ref;

void ks_GunPickUp::OnUpdate() {
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  const engine::GameObject* player = manager ? manager->OurPlayer.get() : nullptr;
  bool inside = false;
  if (PickupOnCollide && player != nullptr && ks_GameManager::Static(world()).isAlive &&
      manager->GameMatchState != MatchState::Waiting) {
    // The reach is an upright cylinder: with the defaults, a player 1 m away and 2 m above is
    // still inside.
    const engine::Vector3 to = player->transform().position() - transform().position();
    inside = std::hypot(to.x, to.z) <= Reach && std::abs(to.y) <= ReachHeight;
  }
  Offer(inside);
  if (!Into || Equiped) return;
  const engine::InputState* input = world().findLocal<engine::InputState>();
  Ref<ks_PickGunManager> pickUps = ks_PickGunManager::Instance();
  if (input != nullptr && input->getKeyDown(engine::KeyCode::E) && pickUps &&
      pickUps->LastTrigger.get() == this)
    PickUp();
}

void ks_GunPickUp::Offer(bool inside) {
  if (inside == Into) return;
  Into = inside;
  auto* prompt = world().findInterface<IPickUpPrompt>();
  if (!inside) {
    if (prompt != nullptr) prompt->SetPickUp(false, 0, {}, false);
    return;
  }
  if (Ref<ks_PickGunManager> pickUps = ks_PickGunManager::Instance()) pickUps->LastTrigger = this;
  // Worked out on entry only. A knife already in PlayerEquip sets it, and it then blocks both the
  // key and PickUp.
  Equiped = false;
  const ks_GameData* data = ks_GameData::Instance();
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  if (data != nullptr && data->GetWeapon(GunID).Type == GunType::Knife && manager &&
      manager->OurPlayer) {
    if (Ref<ks_GunManager> guns = manager->OurPlayer->getComponentInChildren<ks_GunManager>(true))
      for (const Ref<ks_Gun>& gun : guns->PlayerEquip)
        Equiped = Equiped || (gun && gun->GunID == GunID);
  }
  if (prompt != nullptr) prompt->SetPickUp(true, GunID, this, Equiped);
}

void ks_GunPickUp::PickUp() {
  if (SentPickup || Equiped) return;
  SentPickup = true;
  if (Ref<ks_PickGunManager> pickUps = ks_PickGunManager::Instance()) pickUps->SendPickUp(ItemId);
  if (auto* prompt = world().findInterface<IPickUpPrompt>()) prompt->SetPickUp(false, 0, {}, false);
  SentPickup = false;
}

void ks_GunPickUp::onDestroy() {
  // An item destroyed under the player would otherwise leave its prompt on the HUD.
  if (Into)
    if (auto* prompt = world().findInterface<IPickUpPrompt>())
      prompt->SetPickUp(false, 0, {}, false);
  ks_ManagedBehaviour::onDestroy();
}

}  // namespace zorn::game
