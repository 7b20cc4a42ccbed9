/*
 * Keeps the preview icon in step with the local player's weapon slot. While enabled it listens for
 * the local spawn, which fetches the player's weapon manager and schedules the first icon. The
 * buttons go through ChangeWeapon, and both paths end in showIconOf.
 */
#include "game/controls/ks_WeaponMobileSwitcher.h"

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/match/ks_GameManager.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/ui/image.h"

namespace zorn::game {

namespace {
constexpr float kFirstIconDelay = 1.0f;
}

void ks_WeaponMobileSwitcher::awake() {
  Manager = ks_GameManager::Instance();
}

void ks_WeaponMobileSwitcher::onEnable() {
  *spawned_ = ks_EventHandler::Of(world()).OnLocalPlayerSpawn.Connect([this] { OnLocalSpawn(); });
}

void ks_WeaponMobileSwitcher::onDisable() {
  spawned_->reset();
}

// Looks the manager up again on each spawn; with no player found, GunManager becomes none and the
// buttons do nothing.
void ks_WeaponMobileSwitcher::OnLocalSpawn() {
  if (!Manager) Manager = ks_GameManager::Instance();
  GunManager = Manager && Manager->OurPlayer
                   ? Manager->OurPlayer->getComponentInChildren<ks_GunManager>(true)
                   : engine::Ref<ks_GunManager>{};
  invoke("TakeFirst", kFirstIconDelay, [this] { TakeFirst(); });
}

void ks_WeaponMobileSwitcher::TakeFirst() {
  if (!GunManager) return;
  showIconOf(GunManager->GetCurrentGunID());
}

void ks_WeaponMobileSwitcher::ChangeWeapon(bool forwa) {
  if (!GunManager) return;
  const int slot = forwa ? GunManager->SwitchNext() : GunManager->SwitchPrevious();
  // With 3 slots, results 0 to 2 pass, while -1 or 3 keeps the old icon.
  if (slot < 0 || slot >= static_cast<int>(GunManager->PlayerEquip.size())) return;
  if (const engine::Ref<ks_Gun>& gun = GunManager->PlayerEquip[static_cast<std::size_t>(slot)])
    showIconOf(gun->GunID);
}

void ks_WeaponMobileSwitcher::showIconOf(int gunId) {
  const ks_GameData* data = ks_GameData::Instance();
  // An id outside AllWeapons also leaves the old icon in place.
  if (!PreviewImage || data == nullptr || gunId < 0 ||
      gunId >= static_cast<int>(data->AllWeapons.size()))
    return;
  PreviewImage->sprite = data->AllWeapons[static_cast<std::size_t>(gunId)].GunIcon;
}

}  // namespace zorn::game
