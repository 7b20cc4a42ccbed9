#pragma once

// A thrown or launched shot that flies under physics and explodes: on its
// first collision (impact mode, OnHit) or after a fuse counted in whole
// seconds (timed mode). Exploding creates the `explosion` template where the
// projectile is and hands it the shot: a grenade's blast (ks_Blast) its
// damage and weapon, a fire bomb's area (ks_DamageArea) its owner. The
// thrower's copy (isNetwork false) is the one whose explosion deals damage;
// replicas from the network gun and bot throws on other clients only show it.
//
//   Ref<GameObject> shot = world.instantiate(kGrenadeTemplate, muzzle, aim);
//   auto projectile = shot->getComponent<ks_Projectile>();
//   projectile->SetUp(settings);                      // launches it along aim
//   projectile->AISetUp(botViewID, Team::Delta, "Bot 3");   // a bot's throw

#include <string>

#include "game/core/ks_NexoHelper.h"
#include "game/weapons/WeaponParts.h"
#include "platform/engine/math.h"
#include "platform/physics/contact_receiver.h"

namespace zorn::engine {
class World;
}

namespace zorn::game {

struct ks_GunInfo;

// Projectile templates (each names its explosion template).
inline constexpr const char* kFireBombTemplate = "firebomb";
inline constexpr const char* kSmokeGrenadeTemplate = "smokegrenade";
// Explosion templates: the grenade's blast, the fire bomb's burning area,
// the smoke cloud.
inline constexpr const char* kExplosionTemplate = "explosion";
inline constexpr const char* kFireExplosionTemplate = "fireexplosion";
inline constexpr const char* kSmokeExplosionTemplate = "smokeexplosion";

class ks_Projectile : public IProjectile, public physics::ContactReceiver {
 public:
  enum class ProjectileType { Grenade = 0, Molotov = 1, Smoke = 2 };

  // Torque added every physics step while flying. [Units: N m]
  static constexpr engine::Vector3 kSpinTorque{0.0f, 12.0f, 0.0f};

  ProjectileType m_Type = ProjectileType::Grenade;
  // Impact mode when true, timed mode when false.
  bool OnHit = false;
  // Fuse of timed mode; counts down once a second. [Units: s]
  int TimeToExploit = 10;
  int ID = 0;
  std::string mName;
  bool isNetwork = false;
  // Launch speed; the shot's speed replaces it at set-up. [Units: m/s]
  float speed = 75.0f;
  engine::Vector3 velocity{0.0f};
  engine::Vector3 direction{0.0f, 0.0f, 1.0f};
  // Impulse along `direction` given to a rigid body an impact hits. [Units: N s]
  float impactForce = 0.0f;
  bool AIFrom = false;
  int AIViewID = 0;
  Team AITeam = Team::None;
  std::string BotName;
  // Template created where the projectile explodes; empty: nothing.
  std::string explosion;
  // Damage at the centre of the explosion.
  float damage = 0.0f;
  // Who threw it: the local player, or for a replica the player whose copy
  // the network gun threw it from (none found: empty).
  std::string ThrowerName;

  void SetUp(const ks_BulletSettings& s) override;
  void AISetUp(int viewID, Team team, const std::string& botName);
  // The fuse's one-second tick.
  void Counter();
  // Exploded and waiting for its removal.
  bool Exploded() const { return exploded_; }

  void fixedUpdate() override;
  void onCollisionEnter(const physics::CollisionInfo& collision) override;

 private:
  // Creates the explosion and hands it the shot; none when no template.
  engine::Ref<engine::GameObject> Explode(engine::Vector3 position, engine::Quaternion rotation);
  bool exploded_ = false;
};

// Template name of the projectile a grenade-type weapon throws: the fire
// bomb for the fire weapons, the smoke grenade for smoke, else the grenade.
const char* ProjectileTemplateFor(const ks_GunInfo& weapon);

// Registers "grenade" (timed, 3 s fuse), "firebomb" and "smokegrenade"
// (impact) and their explosions. Called by RegisterCombatContent.
void RegisterProjectileTemplates(engine::World& world);

}  // namespace zorn::game
