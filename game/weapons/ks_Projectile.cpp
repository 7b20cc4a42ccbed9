/*
 * Launches a thrown shot, ends it by fuse or contact, and passes its damage and thrower on to the
 * effect it creates. The template sets the mode, fuse and explosion name first, because SetUp
 * reads the mode to decide whether to start the fuse. A bot's data must follow before the shot
 * explodes, since Explode reads it then. Both endings meet in Explode, which raises exploded_, and
 * the spin, fuse and contact handlers stop at that flag. The registration at the end links each
 * projectile to its explosion by template name, which is looked up only when the shot explodes.
 */
#include "game/weapons/ks_Projectile.h"

#include <array>
#include <string_view>
#include <utility>

#include "game/config/ks_GameData.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/ks_Blast.h"
#include "game/weapons/ks_DamageArea.h"
#include "game/weapons/ks_ParticleFader.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace zorn::game {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {

constexpr const char* kCounter = "Counter";
constexpr const char* kProjectileTag = "Projectile";

// Thrown shots. [Units: kg, m, s]
constexpr float kGrenadeMass = 0.4f;
constexpr float kGrenadeRadius = 0.06f;
constexpr float kGrenadeDrag = 0.05f;
// A whole number, because Counter takes off one per tick and never handles fractions of a second.
constexpr int kGrenadeFuse = 3;
// What the explosions reach and how long they stay. [Units: m, s]
constexpr float kBlastRadius = 8.0f;
constexpr float kBlastDisappearIn = 3.0f;
constexpr float kFireRadius = 2.5f;
constexpr int kFireDamagePerSecond = 10;
constexpr float kFireBurnTime = 8.0f;
constexpr float kSmokeTime = 12.0f;

// Gives "None" both without a network system and without a local player, so the caller never gets
// an empty name from here.
std::string LocalName(engine::World& world) {
  net::NetworkSystem* system = net::NetworkSystem::of(world);
  const net::Player* local = system != nullptr ? system->client().localPlayer() : nullptr;
  return local != nullptr ? local->nickName : "None";
}

// The owner of the player copy standing exactly at `at`: a replayed shot
// carries the thrower's position, and the network gun hangs under that copy.
std::string ThrowerAt(engine::World& world, const Vector3& at) {
  for (const Ref<net::NetworkViewComponent>& view :
       world.findObjectsOfType<net::NetworkViewComponent>()) {
    // Views without an owner can name nobody, and this client's own views are skipped because a
    // replayed shot comes from another player's copy.
    const net::Player* owner = view->owner();
    if (owner == nullptr || view->isMine()) continue;
    // Within a millimetre counts as the same place: 0.0005 m apart matches, 0.01 m does not. The
    // first match wins.
    if (engine::distance(view->transform().position(), at) < 1e-3f) return owner->nickName;
  }
  return {};
}

}  // namespace

// Needs the object already placed and turned, as the flight direction is read from its transform
// and not from the settings.
void ks_Projectile::SetUp(const ks_BulletSettings& s) {
  damage = s.Damage;
  impactForce = s.ImpactForce;
  speed = s.Speed;
  ID = s.WeaponID;
  mName = s.WeaponName;
  isNetwork = s.isNetwork;
  // isNetwork must be copied before this line, as it picks the lookup. A replica is matched by the
  // shot's start position in the settings, not by where this object stands.
  ThrowerName = isNetwork ? ThrowerAt(world(), s.Position) : LocalName(world());
  direction = transform().forward();
  velocity = speed * direction;
  // The body starts one unit faster than the velocity field says, since direction has length 1: at
  // speed 20 it flies off at 21 m/s.
  if (Ref<physics::Rigidbody> body = getComponent<physics::Rigidbody>())
    body->setVelocity(velocity + direction);
  if (!OnHit) {
    // Cancelling first keeps a second SetUp from running two ticks at once, which would burn the
    // fuse at double speed. An impact shot gets no tick at all.
    cancelInvoke(kCounter);
    invokeRepeating(kCounter, 1.0f, 1.0f, [this] { Counter(); });
  }
}

// Only stores the bot's data. Explode reads it later, so a call after the explosion changes
// nothing.
void ks_Projectile::AISetUp(int viewID, Team team, const std::string& botName) {
  AIFrom = true;
  AIViewID = viewID;
  AITeam = team;
  BotName = botName;
}

void ks_Projectile::fixedUpdate() {
  if (exploded_) return;
  if (Ref<physics::Rigidbody> body = getComponent<physics::Rigidbody>())
    body->addTorque(kSpinTorque);
}

// A fuse of 3 goes to 2, 1 and 0 on the ticks at 1, 2 and 3 seconds and explodes on the third.
// Fuses of 1 and 0 both explode on the first tick.
void ks_Projectile::Counter() {
  if (exploded_) return;
  TimeToExploit -= 1;
  if (TimeToExploit > 0) return;
  // A timed shot has no surface to face, so its effect is created unrotated.
  Explode(transform().position(), engine::quat::identity);
  cancelInvoke(kCounter);
  world().destroy(gameObject().ref());
}

void ks_Projectile::onCollisionEnter(const physics::CollisionInfo& collision) {
  if (!OnHit || exploded_) return;
  // Shots carry a shared tag, so two that touch in the air do not set each other off.
  if (collision.gameObject && collision.gameObject->compareTag(kProjectileTag)) return;
  // Removed at the end of the frame; the flag keeps further contacts of this step out.
  world().destroy(gameObject().ref());
  // Without contact points the shot's own position and the reverse of its launch direction stand
  // in for the point and normal.
  Vector3 point = transform().position();
  Vector3 normal = -direction;
  if (!collision.contacts.empty()) {
    point = collision.contacts.front().point;
    normal = collision.contacts.front().normal;
  }
  // Turns the effect's forward axis onto the surface normal, so that it faces away from what was
  // hit.
  Explode(point, engine::quat::fromToRotation(engine::vec3::forward, normal));
  // The push follows the launch direction, even if the shot has since curved under gravity. A hit
  // object without a rigid body gets none.
  if (collision.rigidbody)
    collision.rigidbody->addForce(direction * impactForce, physics::ForceMode::Impulse);
}

// The flag goes up before the template check, so a shot with no explosion template still counts as
// exploded and cannot go off again. The result is empty if nothing was created.
Ref<GameObject> ks_Projectile::Explode(Vector3 position, engine::Quaternion rotation) {
  exploded_ = true;
  if (explosion.empty() || !world().hasTemplate(explosion)) return {};
  Ref<GameObject> object = world().instantiate(explosion, position, rotation);
  if (!object) return {};
  switch (m_Type) {
    case ProjectileType::Grenade:
      // An explosion template without this component is still created, but gets no shot data.
      if (Ref<ks_Blast> blast = object->getComponent<ks_Blast>()) {
        blast->isNetwork = isNetwork;
        blast->WeaponID = ID;
        blast->explosionDamage = damage;
        // Set for every grenade from the game manager's view; a bot's grenade then passes its own
        // view through AISetUp below, so this line has to come first.
        blast->AIViewID = ks_GameManager::Static(world()).m_view;
        // An impact grenade carries its bot's team too: the blast would take the master's.
        if (AIFrom) blast->AISetUp(AIViewID, AITeam, BotName);
      }
      break;
    case ProjectileType::Molotov:
      // A timed fire bomb names its thrower too: otherwise its fire is the map's.
      // A replica names the thrower, not this client's player: the fire's
      // kills are his.
      if (Ref<ks_DamageArea> area = object->getComponent<ks_DamageArea>()) {
        // The bot's name takes precedence because SetUp fills ThrowerName without knowing that a
        // bot threw the shot.
        area->SetInfo(AIFrom ? BotName : ThrowerName, isNetwork, AIFrom);
        if (AIFrom) area->BotTeam = AITeam;
      }
      break;
    // Smoke takes neither damage nor owner from the shot.
    case ProjectileType::Smoke:
      break;
  }
  return object;
}

// ---------------------------------------------------------------- content

const char* ProjectileTemplateFor(const ks_GunInfo& weapon) {
  // Names are compared exactly, including case: "Smoke Grenade" finds the smoke template, while
  // "smoke grenade" falls through to the ordinary grenade.
  static constexpr std::array<std::pair<std::string_view, const char*>, 3> kByName{{
      {ks_PlayerDamageManager::kFireAreaWeapon, kFireBombTemplate},
      {ks_PlayerDamageManager::kFireBombWeapon, kFireBombTemplate},
      {"Smoke Grenade", kSmokeGrenadeTemplate},
  }};
  for (const auto& [name, templateName] : kByName)
    if (weapon.Name == name) return templateName;
  return kGrenadeTemplate;
}

namespace {

// Gives the three projectiles the same body and, above all, the tag that onCollisionEnter tests.
void AddThrownBody(GameObject& root) {
  root.setTag(kProjectileTag);
  auto body = root.addComponent<physics::Rigidbody>();
  body->mass = kGrenadeMass;
  body->drag = kGrenadeDrag;
  root.addComponent<physics::SphereCollider>()->radius = kGrenadeRadius;
}

}  // namespace

void RegisterProjectileTemplates(engine::World& world) {
  world.registerTemplate(kGrenadeTemplate, [](GameObject& root) {
    AddThrownBody(root);
    auto projectile = root.addComponent<ks_Projectile>();
    projectile->m_Type = ks_Projectile::ProjectileType::Grenade;
    // Timed mode: contacts are ignored, so the grenade can bounce until Counter ends it.
    projectile->OnHit = false;
    projectile->TimeToExploit = kGrenadeFuse;
    projectile->explosion = kExplosionTemplate;
  });
  world.registerTemplate(kFireBombTemplate, [](GameObject& root) {
    AddThrownBody(root);
    auto projectile = root.addComponent<ks_Projectile>();
    projectile->m_Type = ks_Projectile::ProjectileType::Molotov;
    // Impact mode: SetUp starts no tick, so TimeToExploit keeps its default and is never counted
    // down.
    projectile->OnHit = true;
    projectile->explosion = kFireExplosionTemplate;
  });
  world.registerTemplate(kSmokeGrenadeTemplate, [](GameObject& root) {
    AddThrownBody(root);
    auto projectile = root.addComponent<ks_Projectile>();
    projectile->m_Type = ks_Projectile::ProjectileType::Smoke;
    projectile->OnHit = true;
    projectile->explosion = kSmokeExplosionTemplate;
  });

  world.registerTemplate(kExplosionTemplate, [](GameObject& root) {
    auto blast = root.addComponent<ks_Blast>();
    blast->explosionRadius = kBlastRadius;
    blast->DisappearIn = kBlastDisappearIn;
    root.addComponent<ks_ParticleFader>();
  });
  world.registerTemplate(kFireExplosionTemplate, [](GameObject& root) {
    auto trigger = root.addComponent<physics::SphereCollider>();
    // A trigger reports overlaps without blocking, so players can walk into the fire.
    trigger->isTrigger = true;
    trigger->radius = kFireRadius;
    auto area = root.addComponent<ks_DamageArea>();
    area->m_Type = ks_DamageArea::AreaType::Repeting;
    area->Damage = kFireDamagePerSecond;
    auto fader = root.addComponent<ks_ParticleFader>();
    fader->StartFadeEmit = true;
    fader->DestroyAfterTime = true;
    fader->DestroyTime = kFireBurnTime;
  });
  world.registerTemplate(kSmokeExplosionTemplate, [](GameObject& root) {
    auto fader = root.addComponent<ks_ParticleFader>();
    fader->StartFadeEmit = true;
    fader->DestroyAfterTime = true;
    fader->DestroyTime = kSmokeTime;
  });
}

}  // namespace zorn::game
