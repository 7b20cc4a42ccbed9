/*
 * Reads the bots' guns from JSON, checks them against the game data and the bullet pools, and
 * builds whole bots that carry them. RegisterBotTemplates loads the guns once and shares the list
 * between both team templates, which run AssembleBot on the root they are given. ParseBotGuns,
 * LoadBotGuns and WorldGuns all end in FromJson, where an empty list means failure; only WorldGuns
 * then puts the built-in gun in its place. AssembleBot makes the body and gun objects first, then
 * health, weapon and agent, and links those three at the end.
 */
#include "game/bots/BotTemplate.h"

#include "game/player/ks_DrawName.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/bots/AIFlagGoal.h"
#include "game/bots/BotKitGoal.h"
#include "game/bots/ks_AIAnimation.h"
#include "game/bots/ks_AIHitBox.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/config/AnimatorContent.h"
#include "game/config/ContentReader.h"
#include "game/config/ks_GameData.h"
#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/BulletTemplates.h"
#include "game/weapons/WeaponParts.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/collider.h"
#include "platform/physics/ragdoll.h"
#include "platform/physics/rigidbody.h"

namespace zorn::game {

using engine::GameObject;
using engine::Log;
using engine::Ref;
using engine::Vector3;
using nlohmann::json;

namespace {

constexpr const char* kContentName = "bots/weapons";

// The body, feet at the root's origin. [Units: m]
constexpr float kBodyRadius = 0.35f;
constexpr float kBodyHeight = 1.5f;
constexpr float kHeadSize = 0.3f;
// Of the ragdoll bones. [Units: kg]
constexpr float kBodyMass = 45.0f;
constexpr float kHeadMass = 5.0f;
// The head box reaches 0.15 m either way, from 1.5 to 1.8 m: it starts where the body capsule ends
// and stops at the navigation agent's height. Change these constants together.
constexpr Vector3 kHeadCenter{0.0f, 1.65f, 0.0f};
constexpr Vector3 kAimPoint{0.0f, 1.2f, 0.0f};
constexpr Vector3 kGunHand{0.25f, 1.3f, 0.3f};
// Relative to the gun model, which sits at the hand's origin. Seen from the root the muzzle is at
// z 0.3 + 0.55 = 0.85 m, well outside the agent's radius of 0.4 m.
constexpr Vector3 kMuzzle{0.0f, 0.0f, 0.55f};
constexpr Vector3 kGrenadeHand{0.3f, 1.6f, 0.3f};
// Navigation agent. [Units: m, m/s, m/s^2, deg/s]
constexpr float kAgentRadius = 0.4f;
constexpr float kAgentHeight = 1.8f;
constexpr float kAgentSpeed = 3.5f;
constexpr float kAgentAcceleration = 8.0f;
constexpr float kAgentTurn = 360.0f;
// Limits of an authored gun.
constexpr int kMaxMagazine = 1000;
constexpr float kMaxAttackRate = 60.0f;
constexpr float kMaxGunDamage = 1000.0f;

// Compares with the rings BulletPoolRings returns, so a bullet added there is accepted here
// without a change.
bool IsPoolRing(const std::string& name) {
  const std::vector<ks_ObjectPooling::PreRegister> rings = BulletPoolRings();
  return std::any_of(rings.begin(), rings.end(),
                     [&](const ks_ObjectPooling::PreRegister& ring) { return ring.Name == name; });
}

// Fills gun in place and reports each problem to the reader. After a problem gun may be half
// filled, so the caller has to ask the reader whether it failed before using it.
void ReadGun(ContentReader& r, const json& j, const ks_GameData* data, BotGun& gun) {
  std::string weapon;
  // Without its own values a bot's gun fires as the same gun in a player's hands.
  const bool ownRate = j.is_object() && j.contains("AttackRate");
  // Asked of the JSON itself, because afterwards a default of 3 seconds or 20 damage could not be
  // told from the same number written in the file.
  const bool ownDamage = j.is_object() && j.contains("Damage");
  r.Object(j, {r.Bind("Name", gun.Name), r.Bind("Weapon", weapon), r.Bind("Bullets", gun.Bullets),
               r.Bind("AttackRate", gun.AttackRate), r.Bind("Damage", gun.Damage),
               r.Bind("BulletName", gun.BulletName), r.Bind("FireAudio", gun.FireAudio),
               r.Bind("ReloadAudio", gun.ReloadAudio)});
  // The checks below would otherwise judge values that may not have been read.
  if (r.failed()) return;
  r.Check(!gun.Name.empty(), "Name", "must name the gun");
  // Bullets, AttackRate and Damage that the file leaves out are tested at their defaults of 30, 3
  // and 20, which pass. Name has no default and so must be given.
  r.Check(gun.Bullets >= 1 && gun.Bullets <= kMaxMagazine, "Bullets", "must be 1 to 1000");
  r.Check(gun.AttackRate > 0.0f && gun.AttackRate <= kMaxAttackRate, "AttackRate",
          "must be more than 0 and at most 60 seconds");
  r.Check(gun.Damage >= 0.0f && gun.Damage <= kMaxGunDamage, "Damage", "must be 0 to 1000");
  r.Check(IsPoolRing(gun.BulletName), "BulletName",
          fmt::format("\"{}\" is not a pooled object", gun.BulletName));
  if (data == nullptr) {
    r.Check(false, "Weapon", "cannot be checked without the game data");
    return;
  }
  gun.GunID = data->GetWeaponID(weapon);
  // A negative id marks an unknown name. GetWeapon must not be reached with it.
  if (gun.GunID < 0) {
    r.Check(false, "Weapon", fmt::format("\"{}\" is not a weapon of the game data", weapon));
    return;
  }
  const ks_GunInfo& info = data->GetWeapon(gun.GunID);
  r.Check(info.Type != GunType::Grenade && info.Type != GunType::Knife, "Weapon",
          fmt::format("\"{}\" is not a gun", weapon));
  if (!ownRate) gun.AttackRate = info.FireRate;
  if (!ownDamage) gun.Damage = static_cast<float>(info.Damage);
  // The file has no field for the reload time, so it comes from the game data even when rate and
  // damage are the gun's own.
  gun.ReloadTime = info.ReloadTime;
}

// All or nothing: one wrong gun among three gives an empty list, not a list of two. Callers
// therefore need to test only for empty.
std::vector<BotGun> FromJson(const json& document, const std::string& source) {
  ContentReader r{source};
  std::vector<BotGun> guns;
  const ks_GameData* data = ks_GameData::Instance();
  // Tells a missing "Guns" key from an empty list, as guns is empty in both cases.
  bool sawGuns = false;
  r.Object(document, {{"Guns", [&](const json& list) {
                         sawGuns = true;
                         if (!list.is_array()) return r.Problem("expected an array of guns");
                         for (std::size_t i = 0; i < list.size(); ++i) {
                           r.Enter(std::to_string(i));
                           // The new element is filled where it stands. The reference lasts only
                           // for this call, so it does not matter that a later emplace_back may
                           // move the elements.
                           ReadGun(r, list[i], data, guns.emplace_back());
                           r.Leave();
                         }
                       }}});
  // A "Guns" value that is not an array also leaves the list empty, but has been reported already
  // and needs no second message.
  if (!r.failed()) {
    r.Check(sawGuns, "Guns", "must list the bots' guns");
    // Passes when the key was missing, since the check above has just reported that.
    r.Check(!guns.empty() || !sawGuns, "Guns", "must list at least one gun");
  }
  if (r.failed()) return {};
  return guns;
}

// The world's guns: the content file, else the built-in gun.
std::vector<BotGun> WorldGuns(engine::World& world) {
  std::vector<BotGun> guns;
  engine::World::Scope scope(world);
  if (engine::Resources* resources = world.findLocal<engine::Resources>()) {
    if (auto resource = resources->loadJson(kContentName))
      guns = FromJson(resource->json, resource->path.string());
  }
  // A world without resources, a file that does not load and a refused file all arrive here, so
  // the returned list holds at least one gun.
  if (guns.empty()) {
    Log::warning("Bots carry the built-in gun: the bot guns of \"{}\" cannot be used",
                 kContentName);
    guns.push_back(BuiltInBotGun());
  }
  return guns;
}

// Creates the object in the parent's world; `at` is measured from the parent, not from the world's
// origin.
Ref<GameObject> Child(GameObject& parent, const char* name, Vector3 at) {
  Ref<GameObject> child = parent.world().createObject(name);
  child->transform().setParent(&parent.transform(), false);
  child->transform().setLocalPosition(at);
  return child;
}

}  // namespace

std::vector<BotGun> ParseBotGuns(const std::string& text, const std::string& source) {
  // The last argument turns exceptions off: bad text gives a discarded value, which has to be
  // tested before use.
  json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    Log::error("{}: /: not valid JSON", source);
    return {};
  }
  return FromJson(document, source);
}

std::vector<BotGun> LoadBotGuns(const std::string& path) {
  std::ifstream file(path);
  if (!file) {
    Log::error("{}: /: cannot be read", path);
    return {};
  }
  std::stringstream text;
  text << file.rdbuf();
  // The path also serves as the source name in log lines.
  return ParseBotGuns(text.str(), path);
}

// Starts from fixed values and replaces what the game data knows better, so it gives a usable gun
// even with no game data at all.
BotGun BuiltInBotGun() {
  BotGun gun;
  gun.Name = "Carbine";
  // Stays 0 when there is no game data or it has no machine gun; otherwise the first machine gun
  // in the list wins.
  gun.GunID = 0;
  if (const ks_GameData* data = ks_GameData::Instance())
    for (std::size_t id = 0; id < data->AllWeapons.size(); ++id)
      if (data->AllWeapons[id].Type == GunType::Machinegun) {
        gun.GunID = static_cast<int>(id);
        break;
      }
  gun.Bullets = 30;
  gun.AttackRate = 0.1f;
  gun.Damage = 24.0f;
  // The bounds test matters for an empty weapon list, where GunID is still 0 and there is no entry
  // to read. The fixed rate of 0.1 and damage of 24 then stand.
  if (const ks_GameData* data = ks_GameData::Instance();
      data != nullptr && gun.GunID < static_cast<int>(data->AllWeapons.size())) {
    const ks_GunInfo& info = data->GetWeapon(gun.GunID);
    gun.AttackRate = info.FireRate;
    gun.Damage = static_cast<float>(info.Damage);
    gun.ReloadTime = info.ReloadTime;
  }
  gun.BulletName = "bullet";
  gun.FireAudio = "fire_kestrel";
  gun.ReloadAudio = {"reload_mag_out", "reload_mag_in"};
  return gun;
}

// The order counts: parts are made before the components that hold references to them. An empty
// guns list would give a bot without weapons.
void AssembleBot(GameObject& root, Team team, const std::vector<BotGun>& guns) {
  root.setTag(kBotTag);
  root.addComponent<net::NetworkViewComponent>();

  Ref<nav::NavMeshAgent> navigation = root.addComponent<nav::NavMeshAgent>();
  navigation->radius = kAgentRadius;
  navigation->height = kAgentHeight;
  navigation->speed = kAgentSpeed;
  navigation->acceleration = kAgentAcceleration;
  navigation->angularSpeed = kAgentTurn;

  Ref<audio::AudioSource> fireSource = root.addComponent<audio::AudioSource>();
  fireSource->playOnAwake = false;

  // The body: animator, a capsule to the shoulders and a head box, both hit boxes.
  Ref<GameObject> model = Child(root, "Model", Vector3{0.0f});
  model->addComponent<anim::Animator>()->setController(WorldAnimatorController(kBotAnimator));
  // Raised by half its height, 0.75 m, so that a capsule centred on this object reaches from the
  // feet at 0 to 1.5 m.
  Ref<GameObject> body = Child(*model, "Body", Vector3{0.0f, kBodyHeight * 0.5f, 0.0f});
  body->setTag(kBotTag);
  Ref<physics::CapsuleCollider> capsule = body->addComponent<physics::CapsuleCollider>();
  capsule->radius = kBodyRadius;
  capsule->height = kBodyHeight;
  Ref<GameObject> head = Child(*model, "Head", kHeadCenter);
  head->setTag(kBotTag);
  head->addComponent<physics::BoxCollider>()->size = Vector3{kHeadSize};

  Ref<GameObject> aim = Child(root, kBotAimTargetName, kAimPoint);
  Ref<GameObject> grenadeHand = Child(root, "GrenadeFirePoint", kGrenadeHand);
  Ref<GameObject> footSteps = Child(root, "FootSteps", Vector3{0.0f});
  Ref<audio::AudioSource> stepSource = footSteps->addComponent<audio::AudioSource>();
  stepSource->playOnAwake = false;

  Ref<GameObject> hand = Child(root, "Weapons", kGunHand);
  std::vector<ks_AIShooterWeapon::AIWeapon> weapons;
  for (const BotGun& gun : guns) {
    Ref<GameObject> model3p = Child(*hand, gun.Name.c_str(), Vector3{0.0f});
    Ref<GameObject> muzzle = Child(*model3p, "FirePoint", kMuzzle);
    // Valid only within this round of the loop, as the next emplace_back may move the elements.
    ks_AIShooterWeapon::AIWeapon& weapon = weapons.emplace_back();
    weapon.Name = gun.Name;
    weapon.GunID = gun.GunID;
    weapon.Bullets = gun.Bullets;
    weapon.AttackRate = gun.AttackRate;
    weapon.Damage = gun.Damage;
    weapon.ReloadTime = gun.ReloadTime;
    weapon.BulletName = gun.BulletName;
    weapon.WeaponObject = model3p;
    weapon.FirePoint = muzzle;
    weapon.MuzzleFlash = muzzle->addComponent<WeaponEffect>();
    weapon.FireAudio = gun.FireAudio;
    weapon.ReloadAudio = gun.ReloadAudio;
    // Each gun model starts hidden, so none shows until one is activated.
    model3p->setActive(false);
  }

  // Health before the agent and the weapon, which look it up when they wake.
  Ref<ks_DrawName> plate = root.addComponent<ks_DrawName>();
  plate->isBot = true;
  plate->setEnabled(false);  // the agent shows it to the bot's team
  Ref<ks_AIShooterHealth> health = root.addComponent<ks_AIShooterHealth>();
  health->DeathIcon = "icon_death";
  // Sits on the model, above both body parts. The loop below fills its two lists in step: index 0
  // is the body, index 1 the head.
  Ref<ks_AIAnimation> animation = model->addComponent<ks_AIAnimation>();
  for (const Ref<GameObject>& part : {body, head}) {
    // Kinematic: the boxes ride along with the walking bot, which a static
    // collider is not made for (the broadphase treats a moved static one as
    // new every time), and triggers such as fire see them.
    Ref<physics::Rigidbody> rigid = part->addComponent<physics::Rigidbody>();
    rigid->isKinematic = true;
    rigid->useGravity = false;
    rigid->mass = part == head ? kHeadMass : kBodyMass;
    animation->mRigidBody.push_back(rigid);
    Ref<ks_AIHitBox> box = part->addComponent<ks_AIHitBox>();
    // Both boxes lead to the same health; isHead is what sets a head hit apart.
    box->AI = health;
    box->isHead = part == head;
    animation->HitBoxes.push_back(box);
  }
  // The neck: the head hangs on the body when it falls.
  physics::jointBones(head->getComponent<physics::Rigidbody>(),
                      body->getComponent<physics::Rigidbody>(),
                      Vector3{0.0f, -kHeadSize * 0.5f, 0.0f});

  Ref<ks_AIShooterWeapon> weapon = root.addComponent<ks_AIShooterWeapon>();
  // The local list is empty after the move, so nothing below may read it.
  weapon->m_AIWeapons = std::move(weapons);
  weapon->Grenade = kGrenadeTemplate;
  weapon->GrenadeFirePoint = grenadeHand;
  weapon->FireSource = fireSource;

  Ref<ks_AIShooterAgent> agent = root.addComponent<ks_AIShooterAgent>();
  agent->AITeam = team;
  agent->AimTarget = aim;
  agent->Agent = navigation;
  agent->FootStepSource = stepSource;
  agent->AIWeapon = weapon;
  agent->AIHealth = health;
  // The agent holds the weapon and the health, and both point back to it. These links can be set
  // only now that all three exist.
  weapon->AI = agent;
  health->Agent = agent;
  root.addComponent<AIFlagGoal>();
  root.addComponent<BotKitGoal>();
}

void RegisterBotTemplates(engine::World& world) {
  // Both templates own a share of this constant list, so it lives as long as either of them. The
  // guns are read here and not per bot: a changed content file has no effect on templates already
  // registered.
  auto guns = std::make_shared<const std::vector<BotGun>>(WorldGuns(world));
  world.registerTemplate(kBotDeltaTemplate,
                         [guns](GameObject& root) { AssembleBot(root, Team::Delta, *guns); });
  world.registerTemplate(kBotReconTemplate,
                         [guns](GameObject& root) { AssembleBot(root, Team::Recon, *guns); });
}

}  // namespace zorn::game
