#pragma once

// Builds the player's weapon root and gun objects in code, for content loaders
// and tests:
//
//   engine::Ref<engine::GameObject> weapons = AddWeaponRoot(playerRoot);
//   for (int id : {0, 1, 2, 3}) AddGun(*weapons, id, [&](ks_Gun& gun) { /* authored values */ });
//   engine::Ref<ks_GunManager> manager = AddGunManager(*weapons);
//
// Build inside a template factory (or on an inactive root) so that every gun
// and the manager exist before any of them wakes up.

#include <functional>

#include "platform/engine/object.h"

namespace zorn::engine {
class GameObject;
}

namespace zorn::game {

class ks_Gun;
class ks_GunManager;

// The player's eye rig under the head pivot ("CameraRoot/HeatRoot", or the
// root itself when absent): "HeadBob/HeadTilt/Eye" with the head bob, the
// tilt, the Camera and its shake; under the eye "WeaponCamera" and
// "WeaponSmooth" (the weapon holder's smoothing) holding "WeaponRoot" with
// its recoil, which this returns; and, unless the player already carries one, a ks_SyncWeapon
// on the weapon root.
engine::Ref<engine::GameObject> AddWeaponRoot(engine::GameObject& playerRoot);

// A gun object "Gun <id>" under the weapon root, inactive, with its audio
// source; `configure` sets the authored values before anything wakes.
engine::Ref<ks_Gun> AddGun(engine::GameObject& weaponRoot, int gunId,
                           const std::function<void(ks_Gun&)>& configure = {});

// The manager on the weapon root, carrying every gun under it in AllGuns.
engine::Ref<ks_GunManager> AddGunManager(engine::GameObject& weaponRoot);

}  // namespace zorn::game
