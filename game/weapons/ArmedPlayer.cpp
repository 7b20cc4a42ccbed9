/*
 * Puts together the armed player and registers the templates and object pool a match needs.
 * AssembleArmedPlayer works in a fixed order, because later steps look up what earlier ones made:
 * the moving player and its role components, the body, one gun per weapon, the gun manager, the
 * third-person guns, and last the lists of what each role keeps. Weapon models load once per world
 * and are shared. ArmedPlayerRole then links components by raw pointer when a copy wakes.
 */
#include "game/weapons/ArmedPlayer.h"

#include "game/config/ConfigWorld.h"
#include "game/config/ks_GameData.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/player/PlayerAssembly.h"
#include "game/player/ks_BodyPart.h"
#include "game/player/ks_CameraShaker.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/player/ks_HeadBob.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/player/ks_PlayerSettings.h"
#include "game/player/ks_PlayerSync.h"
#include "game/player/ks_TilHead.h"
#include "game/weapons/BulletTemplates.h"
#include "game/weapons/WeaponClips.h"
#include "game/weapons/WeaponModel.h"
#include "game/weapons/WeaponModelFields.h"
#include "game/weapons/WeaponModels.h"
#include "game/weapons/ks_AutoWeaponFire.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_NetworkGun.h"
#include "game/weapons/ks_Projectile.h"
#include "game/weapons/ks_WeaponAnimation.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace zorn::game {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {

// Where a gun model rests in front of the camera, and its muzzle on it. [Units: m]
constexpr Vector3 kGunRest{0.12f, -0.18f, 0.32f};
// Counted from the gun: with kGunRest and no turn it lies at (0.12, -0.14, 0.77) from the gun's
// parent.
constexpr Vector3 kMuzzle{0.0f, 0.04f, 0.45f};

// The models once per world: every player copy of a match reads them.
struct WorldWeaponContent {
  // Tells a failed load from one not yet tried; models is null in both cases.
  bool tried = false;
  std::shared_ptr<const WeaponModels> models;
};

// The third-person models, one per gun, in the body's right hand: they
// replay the owner's shots on remote copies.
void AddNetworkGuns(GameObject& root, const ks_GunManager& manager) {
  Ref<ks_BodyPartManager> body = root.getComponentInChildren<ks_BodyPartManager>(true);
  // Without a right hand the guns hang from the body object, and without a body from the root.
  GameObject* hand = body && body->RightHand ? body->RightHand.get()
                     : body                  ? &body->gameObject()
                                             : &root;
  Ref<GameObject> guns = root.world().createObject("NetGuns", hand->ref());
  for (const Ref<ks_Gun>& gun : manager.AllGuns) {
    Ref<GameObject> model = root.world().createObject("NetGun " + std::to_string(gun->GunID), guns);
    model->setActive(false);
    Ref<ks_NetworkGun> replay = model->addComponent<ks_NetworkGun>();
    replay->LocalGun = gun;
    // Where the body's left hand holds the model, under the barrel.
    Ref<GameObject> grip = root.world().createObject("LeftHand", model);
    grip->transform().setLocalPosition(Vector3{0.0f, 0.02f, 0.25f});
    replay->LeftHandPosition = grip;
    // A grenade's projectile name wins over the bullet name. AssembleArmedPlayer sets grenade
    // while it adds the gun, so the guns must be set up before this runs.
    replay->Bullet = gun->grenade.empty() ? gun->BulletName : gun->grenade;
  }
}

// Every component of these types below root, added to scripts.
template <class... Components>
void AppendBelow(GameObject& root, std::vector<Ref<engine::Component>>& scripts) {
  // The null pointer passed to add only carries the type and is never read; the fold calls add
  // once per type, in the order listed.
  auto add = [&](auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    for (const Ref<T>& component : root.getComponentsInChildren<T>(true))
      scripts.push_back(component);
  };
  (add(static_cast<Components*>(nullptr)), ...);
}

// What each role keeps: first-person weapons belong to the local player only
// (a remote copy's guns would read this client's fire controls), and only the
// local player's eye may render this client's picture; the third-person body
// shows on remote copies only (the local camera sits inside it).
void AuthorPlayerRoles(GameObject& root, ks_PlayerSettings& settings, ks_GunManager& manager) {
  AppendBelow<engine::Camera, ks_HeadBob, ks_TilHead, ks_CameraShaker>(root,
                                                                       settings.LocalOnlyScripts);
  settings.PlayerCamera = root.getComponentInChildren<engine::Camera>(true);
  settings.LocalObjects = manager.gameObject().ref();
  // Found by name; if there is no such object, RemoteObjects stays unset.
  if (engine::Transform* body = root.transform().find("Body"))
    settings.RemoteObjects = body->gameObject().ref();
}

}  // namespace

Ref<ks_WeaponAnimation> AddWeaponAnimation(ks_Gun& gun, const WeaponClipSet& set) {
  Ref<GameObject> model = gun.world().createObject("Model", gun.gameObject().ref());
  Ref<anim::ClipPlayer> player = model->addComponent<anim::ClipPlayer>();
  for (const anim::Clip& clip : set.Clips) player->addClip(clip);
  Ref<ks_WeaponAnimation> animation = model->addComponent<ks_WeaponAnimation>();
  animation->ApplyClipSet(set);
  animation->Anim = player;
  // Taken from the gun as it is now, so the gun's own settings have to be applied first.
  animation->Reload_1 = gun.ReloadSound;
  animation->Reload_2 = gun.ReloadSound2;
  animation->Reload_3 = gun.ReloadSound3;
  if (set.SoundReloadByAnim) gun.SoundReloadByAnim = true;
  return animation;
}

// Each field entry pairs a member of the gun with one of the model, so a new setting needs an
// entry in that list and no change here. Every listed member is overwritten.
void ApplyWeaponModel(const WeaponModel& m, ks_Gun& gun) {
  ForEachWeaponModelField([&](const auto& field) { gun.*field.gun = m.*field.model; });
}

std::shared_ptr<const WeaponModels> WorldWeaponModels() {
  engine::World* world = ConfigWorld("WorldWeaponModels");
  if (world == nullptr) return nullptr;
  WorldWeaponContent& content = world->local<WorldWeaponContent>();
  if (!content.tried) {
    // Set before the attempt, so a failure is final for this world: one error line, and null from
    // then on. The resources and game data must therefore be in place before the first call.
    content.tried = true;
    engine::Resources* resources = WorldResources("WorldWeaponModels");
    const ks_GameData* data = ks_GameData::Instance();
    if (resources != nullptr && data != nullptr)
      content.models = WeaponModels::Load(*resources, *data);
    if (!content.models)
      engine::Log::error("Weapon models did not load; guns keep their construction defaults");
  }
  return content.models;
}

bool ArmedPlayerRole::isLocal() const {
  Ref<net::NetworkViewComponent> view = getComponent<net::NetworkViewComponent>();
  // A copy without a network view counts as local too, not just one in a world without a network.
  if (!view || net::NetworkSystem::of(world()) == nullptr) return true;
  return view->isMine();
}

void ArmedPlayerRole::awake() {
  GameObject& root = gameObject();
  Ref<ks_GunManager> manager = root.getComponentInChildren<ks_GunManager>(true);
  Ref<ks_PlayerDamageManager> health = root.getComponent<ks_PlayerDamageManager>();
  if (Ref<ks_FirstPersonController> controller = root.getComponent<ks_FirstPersonController>()) {
    controller->GunManager = manager.get();
    controller->m_MouseLook.GunManager = manager.get();
    controller->DamageManager = health.get();
  }
  const bool local = isLocal();
  if (Ref<ks_PlayerSync> sync = root.getComponent<ks_PlayerSync>()) {
    sync->PDM = health;
    // A remote copy's sync gets no gun manager, because the first-person guns are the local
    // player's alone.
    if (local) sync->GManager = manager.get();
  }
}

engine::Ref<ks_FirstPersonController> AssembleArmedPlayer(engine::GameObject& root) {
  Ref<ks_FirstPersonController> controller = AssemblePlayer(root);
  // Right after the view: they must switch the copy before the guns wake.
  root.addComponent<ArmedPlayerRole>();
  Ref<ks_PlayerSettings> settings = root.addComponent<ks_PlayerSettings>();
  AddPlayerBody(root);

  const std::shared_ptr<const WeaponModels> models = WorldWeaponModels();
  const ks_GameData* data = ks_GameData::Instance();
  // Without game data the count is 0, so the loop never runs and its uses of data need no check.
  const std::size_t weapons = data != nullptr ? data->AllWeapons.size() : 0;
  const std::shared_ptr<const WeaponClips> clips = WorldWeaponClips();
  Ref<GameObject> weaponRoot = AddWeaponRoot(root);
  // A weapon's place in AllWeapons is its gun id, the key for its model and clips; reordering the
  // table changes which ones it gets.
  for (std::size_t id = 0; id < weapons; ++id) {
    const int gunId = static_cast<int>(id);
    AddGun(*weaponRoot, gunId, [&](ks_Gun& gun) {
      // The model goes on first, so the grenade name and muzzle set below are not overwritten by
      // it.
      if (models) ApplyWeaponModel(models->ForWeapon(gunId), gun);
      if (data->AllWeapons[id].Type == GunType::Grenade)
        gun.grenade = ProjectileTemplateFor(data->AllWeapons[id]);
      gun.transform().setLocalPosition(kGunRest);
      Ref<GameObject> muzzle = root.world().createObject("Muzzle", gun.gameObject().ref());
      muzzle->transform().setLocalPosition(kMuzzle);
      gun.muzzlePoint = muzzle;
      gun.muzzleFlash = muzzle->addComponent<WeaponEffect>();
      // A weapon with an empty clip list gets no Model child and no animation.
      if (clips && !clips->For(gunId)->Clips.empty()) AddWeaponAnimation(gun, *clips->For(gunId));
    });
  }
  Ref<ks_GunManager> manager = AddGunManager(*weaponRoot);
  if (models) {
    // The values are matched by position, so their order must follow the members of
    // PlayerClassLoadOut. Without models the manager keeps the loadouts it was built with.
    auto loadout = [&](PlayerClass playerClass) {
      const ClassLoadout& l = models->ForClass(playerClass);
      return ks_GunManager::PlayerClassLoadOut{l.primary, l.secondary, l.Knife, l.Special};
    };
    manager->m_AssaultClass = loadout(PlayerClass::Assault);
    manager->m_ReconClass = loadout(PlayerClass::Recon);
    manager->m_SupportClass = loadout(PlayerClass::Support);
    manager->m_EngineerClass = loadout(PlayerClass::Engineer);
  }
  AddNetworkGuns(root, *manager);
  Ref<GameObject> trowPoint = root.world().createObject("TrowPoint", root.ref());
  trowPoint->transform().setLocalPosition(Vector3{0.0f, 0.5f, 0.8f});
  manager->TrowPoint = trowPoint;
  // Runs last: it searches the finished tree for the camera, its scripts and the body.
  AuthorPlayerRoles(root, *settings, *manager);
  return controller;
}

void RegisterArmedPlayerTemplates(engine::World& world, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    world.registerTemplate(name, [](GameObject& root) { AssembleArmedPlayer(root); });
}

void RegisterCombatContent(engine::World& world) {
  RegisterBulletTemplates(world);
  RegisterProjectileTemplates(world);
}

void AddCombatPool(engine::World& world) {
  Ref<GameObject> object = world.createObject("ObjectPooling");
  // Kept inactive until its rings are set, so the pool does not start with an empty list.
  // BulletPoolRings asks for 410 objects: 200 bullets and 30 of each of 7 effects.
  object->setActive(false);
  Ref<ks_ObjectPooling> pool = object->addComponent<ks_ObjectPooling>();
  pool->RegistreOnStart = BulletPoolRings();
  object->setActive(true);
  // The scene's automatic-fire aid; off unless the game data switches it on.
  world.createObject("AutoWeaponFire")->addComponent<ks_AutoWeaponFire>();
}

}  // namespace zorn::game
