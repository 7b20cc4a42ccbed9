#pragma once

// The player template as a match plays it: the moving player of
// AssemblePlayer, its third-person body with hit boxes and the damage
// manager, a weapon root under the camera pivot with one gun per weapon of
// the game data (authored from content/weapons/models.json), the weapon
// manager with the class loadouts, and the weapon sync. One template serves
// the local player and every remote copy; at spawn the copy switches into its
// role (ks_PlayerSettings, with the parts each role keeps authored here): a
// remote copy drops its first-person weapons and eye, and shows its body; the
// local player hides its body.
//
//   RegisterCombatContent(world);                    // once per client world
//   RegisterArmedPlayerTemplates(world, {"PlayerDelta", "PlayerRecon"});
//   world.registerScene("arena", [](World& w) { ...; AddCombatPool(w); });

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace zorn::engine {
class GameObject;
class World;
}  // namespace zorn::engine

namespace zorn::game {

class ks_FirstPersonController;
class ks_Gun;
class ks_GunManager;
struct WeaponModel;
class ks_WeaponAnimation;
struct WeaponClipSet;
struct WeaponModels;

// Template of the frag grenade: a timed projectile (3 s fuse) whose blast
// hurts within 8 m (ks_Projectile.h has the fire bomb and smoke templates).
inline constexpr const char* kGrenadeTemplate = "grenade";

// A "Model" child of the gun with its clip player and weapon animation.
engine::Ref<ks_WeaponAnimation> AddWeaponAnimation(ks_Gun& gun, const WeaponClipSet& set);

// Puts a model's authored settings on a gun (before it wakes).
void ApplyWeaponModel(const WeaponModel& model, ks_Gun& gun);

// The weapon models of this world's content, loaded once per world; none
// (after the loader's log lines) when the file is missing or broken.
std::shared_ptr<const WeaponModels> WorldWeaponModels();

// Hands the raw interface pointers of the movement controller their
// components (pointers are not carried over when the template is copied).
class ArmedPlayerRole : public engine::Component {
 public:
  void awake() override;
  // Whether this copy is the local player's: offline, or a view of ours.
  bool isLocal() const;
};

// Fills root: AssemblePlayer, the body, the weapons. Without weapon models
// the guns keep their construction defaults.
engine::Ref<ks_FirstPersonController> AssembleArmedPlayer(engine::GameObject& root);

void RegisterArmedPlayerTemplates(engine::World& world, const std::vector<std::string>& names);

// Registers the bullet and impact templates, the projectiles and their explosions.
void RegisterCombatContent(engine::World& world);

// The scene's object pool with the bullet and effect rings; call in a scene
// builder after RegisterCombatContent.
void AddCombatPool(engine::World& world);

}  // namespace zorn::game
