#pragma once

// The next and previous weapon buttons: switch the local player's weapon slot
// and show the icon of the weapon selected, at once (the weapon itself is
// drawn after the manager's switch delay).

#include "game/match/ks_GameManager.h"
#include "game/weapons/ks_GunManager.h"
#include "platform/engine/object.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"

namespace zorn::ui {
class Image;
}

namespace zorn::game {

class ks_WeaponMobileSwitcher : public engine::Component {
 public:
  // Shows the icon of the selected weapon.
  engine::Ref<ui::Image> PreviewImage;
  // The local player's weapon manager (set on each local spawn).
  engine::Ref<ks_GunManager> GunManager;
  engine::Ref<ks_GameManager> Manager;

  // The local player spawned: take its weapon manager, show the first icon 1 s later.
  void OnLocalSpawn();
  // Shows the icon of the manager's current gun.
  void TakeFirst();
  // forwa: the next slot, else the previous one. Nothing without a manager.
  void ChangeWeapon(bool forwa);

  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void showIconOf(int gunId);

  engine::Transient<engine::Subscription> spawned_;
};

}  // namespace zorn::game
