/*
 * Builds the object tree that a player's guns live in: a weapon root under the camera pivot, then
 * one inactive object per gun, then the manager. AddGunManager takes its gun list once, from what
 * is below the root at that moment, so the AddGun calls have to come first.
 */
#include "game/weapons/ks_WeaponModel.h"

#include <string>

#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_SyncWeapon.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

engine::Ref<engine::GameObject> AddWeaponRoot(engine::GameObject& playerRoot) {
  engine::World& world = playerRoot.world();
  // When the player has no such pivot, the player root itself carries the camera and the weapon
  // root.
  engine::Transform* pivot = playerRoot.transform().find("CameraRoot/HeatRoot");
  engine::GameObject& camera = pivot != nullptr ? pivot->gameObject() : playerRoot;
  if (!camera.getComponent<engine::Camera>()) {
    camera.addComponent<engine::Camera>();
    world.createObject("WeaponCamera", camera.ref());
  }
  engine::Ref<engine::GameObject> weapons = world.createObject("WeaponRoot", camera.ref());
  if (!playerRoot.getComponentInChildren<ks_SyncWeapon>(true)) weapons->addComponent<ks_SyncWeapon>();
  return weapons;
}

engine::Ref<ks_Gun> AddGun(engine::GameObject& weaponRoot, int gunId,
                           const std::function<void(ks_Gun&)>& configure) {
  engine::Ref<engine::GameObject> model =
      weaponRoot.world().createObject("Gun " + std::to_string(gunId), weaponRoot.ref());
  // Switched off before its components are added, so playOnAwake, GunID and whatever configure
  // sets are in place before the object is ever activated.
  model->setActive(false);
  auto source = model->addComponent<audio::AudioSource>();
  source->playOnAwake = false;
  engine::Ref<ks_Gun> gun = model->addComponent<ks_Gun>();
  gun->GunID = gunId;
  if (configure) configure(*gun);
  return gun;
}

engine::Ref<ks_GunManager> AddGunManager(engine::GameObject& weaponRoot) {
  std::vector<engine::Ref<ks_Gun>> guns = weaponRoot.getComponentsInChildren<ks_Gun>(true);
  engine::Ref<ks_GunManager> manager = weaponRoot.addComponent<ks_GunManager>();
  manager->AllGuns = std::move(guns);
  return manager;
}

}  // namespace zorn::game
