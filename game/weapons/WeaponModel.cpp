/*
 * Assembles the object tree that carries a player's view and weapons. The calls build on each
 * other: AddWeaponRoot returns the node that AddGun hangs guns under, and AddGunManager then
 * collects those guns, so it has to come last. Nesting decides what moves with what, as a node's
 * motion carries to its children.
 */
#include "game/weapons/WeaponModel.h"

#include <string>

#include "game/player/ks_CameraShaker.h"
#include "game/player/ks_HeadBob.h"
#include "game/player/ks_TilHead.h"
#include "game/weapons/ks_DelaySmooth.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunBob.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_Recoil.h"
#include "game/weapons/ks_SyncWeapon.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

engine::Ref<engine::GameObject> AddWeaponRoot(engine::GameObject& playerRoot) {
  engine::World& world = playerRoot.world();
  engine::Transform* pivot = playerRoot.transform().find("CameraRoot/HeatRoot");
  engine::GameObject& head = pivot != nullptr ? pivot->gameObject() : playerRoot;
  // Each effect moves a node of its own: the head pitches, the bob and the
  // tilt move the eye in it, the shake moves the camera, the smoothing the
  // weapons.
  engine::Ref<engine::GameObject> bob = world.createObject("HeadBob", head.ref());
  bob->addComponent<ks_HeadBob>();
  engine::Ref<engine::GameObject> tilt = world.createObject("HeadTilt", bob);
  tilt->addComponent<ks_TilHead>();
  engine::Ref<engine::GameObject> eye = world.createObject("Eye", tilt);
  eye->addComponent<engine::Camera>();
  eye->addComponent<ks_CameraShaker>();
  // A child of the eye but outside "WeaponSmooth", so it follows the shake and not the weapon
  // smoothing.
  world.createObject("WeaponCamera", eye);
  engine::Ref<engine::GameObject> smooth = world.createObject("WeaponSmooth", eye);
  smooth->addComponent<ks_DelaySmooth>();
  engine::Ref<engine::GameObject> weapons = world.createObject("WeaponRoot", smooth);
  // Its start puts a "Recoil" pivot between the smoothing and the weapons.
  weapons->addComponent<ks_Recoil>();
  weapons->addComponent<ks_GunBob>();
  // The search includes inactive objects, since the player may still be inactive while it is
  // built; without that, an existing component could be missed and a second one added.
  if (!playerRoot.getComponentInChildren<ks_SyncWeapon>(true))
    weapons->addComponent<ks_SyncWeapon>();
  return weapons;
}

engine::Ref<ks_Gun> AddGun(engine::GameObject& weaponRoot, int gunId,
                           const std::function<void(ks_Gun&)>& configure) {
  engine::Ref<engine::GameObject> model =
      weaponRoot.world().createObject("Gun " + std::to_string(gunId), weaponRoot.ref());
  // Comes before the components are added, so they do not wake before GunID and the authored
  // values are set.
  model->setActive(false);
  auto source = model->addComponent<audio::AudioSource>();
  source->playOnAwake = false;
  engine::Ref<ks_Gun> gun = model->addComponent<ks_Gun>();
  gun->GunID = gunId;
  // Runs after GunID is assigned, so the callback can read the id and choose its values by it.
  if (configure) configure(*gun);
  return gun;
}

engine::Ref<ks_GunManager> AddGunManager(engine::GameObject& weaponRoot) {
  // `true` includes inactive objects, which AddGun leaves its guns as. The list is taken once: a
  // gun added afterwards is not in AllGuns.
  std::vector<engine::Ref<ks_Gun>> guns = weaponRoot.getComponentsInChildren<ks_Gun>(true);
  engine::Ref<ks_GunManager> manager = weaponRoot.addComponent<ks_GunManager>();
  manager->AllGuns = std::move(guns);
  return manager;
}

}  // namespace zorn::game
