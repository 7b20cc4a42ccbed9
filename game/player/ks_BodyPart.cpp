/*
 * Builds a player's hit-box body and turns it into a ragdoll on death. The parts come from one
 * table; the manager collects their colliders, takes over the table's damage values and puts a
 * receiver on each part, which passes hits to the damage manager on the player's root. On death
 * the body leaves the player's hierarchy and its rigid bodies take over from the animation. A
 * remote body is then destroyed after a delay, while the local one first runs the countdown that
 * respawns its player. Building depends on order, since the manager finds parts, hands and damage
 * manager by searching for them.
 */
#include "game/player/ks_BodyPart.h"

#include <algorithm>

#include "game/config/AnimatorContent.h"
#include "game/config/ks_GameData.h"
#include "game/match/MatchParts.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/player/PlayerFlagCarrier.h"
#include "game/player/ks_PlayerAnimations.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/player/ks_PlayerIK.h"
#include "game/player/ks_PlayerSync.h"
#include "game/player/ks_Ragdoll.h"
#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/character_joint.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;
using engine::Vector3;

namespace {

// The authored hit boxes (see the table in the header).
enum class Shape { Sphere, Box, Capsule };
// One body part. The name is the key that joints and hit boxes are matched by, so it must be
// unique in the table and equal to the part object's name.
struct HitBoxLayout {
  const char* name;
  Shape shape;
  Vector3 center;
  Vector3 size;  // box: edges; sphere: x = radius; capsule: x = radius, y = length
  float added;
  bool head;
  float mass;  // [Units: kg] of the ragdoll bone
  const char* joinedTo;
  Vector3 anchor;  // joint anchor in the part's frame
};

// Centres are in the body's frame, anchors in the part's own. The chest, for example, is centred
// at y 0.32 and its anchor is 0.2 lower, so its joint sits at 0.12, its bottom edge, just above
// the pelvis top at 0.11. The pelvis names no partner and is the root of the joint chain.
constexpr HitBoxLayout kHitBoxes[] = {
    {"Pelvis",
     Shape::Box,
     {0.0f, -0.02f, 0.0f},
     {0.38f, 0.26f, 0.24f},
     2.0f,
     false,
     12.0f,
     nullptr,
     {}},
    {"Chest",
     Shape::Box,
     {0.0f, 0.32f, 0.0f},
     {0.44f, 0.40f, 0.26f},
     5.0f,
     false,
     20.0f,
     "Pelvis",
     {0.0f, -0.2f, 0.0f}},
    {"Head",
     Shape::Sphere,
     {0.0f, 0.72f, 0.0f},
     {0.14f, 0.0f, 0.0f},
     30.0f,
     true,
     5.0f,
     "Chest",
     {0.0f, -0.14f, 0.0f}},
    {"LeftLeg",
     Shape::Capsule,
     {-0.11f, -0.55f, 0.0f},
     {0.09f, 0.86f, 0.0f},
     0.0f,
     false,
     9.0f,
     "Pelvis",
     {0.0f, 0.43f, 0.0f}},
    {"RightLeg",
     Shape::Capsule,
     {0.11f, -0.55f, 0.0f},
     {0.09f, 0.86f, 0.0f},
     0.0f,
     false,
     9.0f,
     "Pelvis",
     {0.0f, 0.43f, 0.0f}},
};
// The right hand, on the chest's side (where a dead player's weapon stays).
const Vector3 kRightHand{0.26f, -0.05f, 0.12f};
// Half the leg's length of 0.86 below its centre: -0.55 - 0.43 puts the foot at y -0.98 in the
// body's frame.
const Vector3 kFootBelowLeg{0.0f, -0.43f, 0.05f};

}  // namespace

// ---------------------------------------------------------------- ks_BodyPart

void ks_BodyPart::GetDamage(float damage, const std::string& t_from, DamageCause cause,
                            Vector3 direction, int weapon_ID) {
  // A hit of 20 arrives as 50 on the head (+30), 25 on the chest (+5), 22 on the pelvis (+2) and
  // 20 on a leg (+0).
  ks_OnDamageInfo info;
  // The part's value is added to the hit, not multiplied.
  info.Damage = damage + multiplier;
  info.From = t_from;
  info.Cause = cause;
  info.Direction = direction;
  info.isHeadShot = TakeHeatShot;
  info.GunID = weapon_ID;
  // Without a damage manager the hit is dropped. AddScript sets this reference.
  if (HealtScript) HealtScript->GetDamage(info);
}

// ---------------------------------------------------------------- ks_BodyPartManager

ks_BodyPartManager::ks_BodyPartManager(const ks_BodyPartManager& other) noexcept
    : ks_NexoHelper(other),
      HitBoxs(other.HitBoxs),
      mRigidBody(other.mRigidBody),
      PlayerAnimation(other.PlayerAnimation),
      RightHand(other.RightHand),
      PelvisBone(other.PelvisBone),
      Velocity(other.Velocity),
      RemoteBodyLifeTime(other.RemoteBodyLifeTime) {}

// The list is taken once, here, and SetKinematic and the ragdoll both work from it. A rigid body
// added below this object later is neither frozen nor released with the others.
void ks_BodyPartManager::awake() {
  mRigidBody = GetRigidBodys();
  if (!mRigidBody.empty()) SetKinematic(true);
}

std::vector<Ref<physics::Rigidbody>> ks_BodyPartManager::GetRigidBodys() const {
  std::vector<Ref<physics::Rigidbody>> bodies;
  for (const Ref<physics::Rigidbody>& body : getComponentsInChildren<physics::Rigidbody>(true))
    if (std::find(bodies.begin(), bodies.end(), body) == bodies.end()) bodies.push_back(body);
  return bodies;
}

void ks_BodyPartManager::SetKinematic(bool b) {
  for (const Ref<physics::Rigidbody>& body : mRigidBody) {
    if (!body) continue;
    body->isKinematic = b;
    body->setKinematic(b);
  }
}

// Once out of the hierarchy, the body is no longer destroyed along with the player's root. The
// flag makes a second call do nothing.
void ks_BodyPartManager::detach() {
  if (detached_) return;
  detached_ = true;
  transform().setParent(nullptr, true);
}

// autoDestroy marks a remote copy's death: the velocity comes from its sync and the body is
// removed after RemoteBodyLifeTime. Otherwise the Velocity member is used, which SetLocalRagdoll
// fills just before calling, and the body stays.
void ks_BodyPartManager::Ragdolled(Vector3 /*hitPos*/, bool autoDestroy) {
  Vector3 velocity = Velocity;
  if (autoDestroy && !detached_) {
    // The last velocity the owner streamed for this copy.
    if (Ref<ks_PlayerSync> sync = Root().gameObject().getComponent<ks_PlayerSync>())
      velocity = sync->velocity;
  }
  // Only after the velocity has been read: the sync is looked up on the root, which the body can
  // no longer reach once detached.
  detach();
  if (PlayerAnimation) {
    PlayerAnimation->setEnabled(false);
    world().destroy(PlayerAnimation);
  }
  // The bodies move the bones now; the animator would pull them back.
  if (Ref<anim::Animator> animator = getComponent<anim::Animator>()) animator->setEnabled(false);
  if (Ref<ks_PlayerIK> ik = getComponent<ks_PlayerIK>()) ik->setEnabled(false);
  Ref<ks_Ragdoll> ragdoll = getComponent<ks_Ragdoll>();
  if (!ragdoll) ragdoll = gameObject().addComponent<ks_Ragdoll>();
  // The ragdoll gets its bodies, velocity, hand and camera before Release sets it going.
  ragdoll->m_Rigidbodies = mRigidBody;
  ragdoll->m_velocity = ShownPlayerVelocity(velocity);
  ragdoll->RightHand = RightHand;
  ragdoll->KillCam = KillCameraCache;
  ragdoll->Release();
  // The local body is left alone here because RespawnCountdown runs on it and destroys it at the
  // end.
  if (autoDestroy) world().destroy(gameObject().ref(), RemoteBodyLifeTime);
}

void ks_BodyPartManager::SetLocalRagdoll(Vector3 hitPos, Ref<engine::GameObject> netRoot,
                                         Vector3 velocity) {
  // SetBodyRole keeps the local player's own body inactive, so it has to be shown before it can
  // fall and run the countdown.
  gameObject().setActive(true);
  Velocity = velocity;
  // Hangs the given object on the right hand, so it follows the hand as the body falls.
  if (RightHand && netRoot) netRoot->transform().setParent(&RightHand->transform(), false);
  Ragdolled(hitPos, false);
  startRoutine(RespawnCountdown());
}

// Splits the respawn time into thirds: two before the fade and one after it. With the default of 5
// seconds, used when there is no game data, the fade starts at about 3.33 s and the spawn comes at
// 5 s. A match already finished at the two-thirds mark gets no fade.
engine::Routine ks_BodyPartManager::RespawnCountdown() {
  const ks_GameData* data = ks_GameData::Instance();
  const float t = (data != nullptr ? data->PlayerRespawnTime : 5.0f) / 3.0f;
  co_await engine::wait::seconds(2.0 * t);
  const IMatchFinish* finish = world().findInterface<IMatchFinish>();
  const bool finished = finish != nullptr && finish->isFinish();
  if (!finished)
    if (auto* hud = world().findInterface<IMatchHud>()) hud->FinalFade(true, false, 1.0f);
  co_await engine::wait::seconds(t);

  if (Ref<ks_GameManager> manager = ks_GameManager::Instance()) {
    // The team in the local player's properties wins over the manager's stored one, unless it is
    // None or there is no client or local player to ask.
    Team team = manager->LocalPlayerTeam;
    if (const net::NetworkClient* client = Client())
      if (const net::Player* local = client->localPlayer())
        if (Team property = PlayerProperties::GetPlayerTeam(*local); property != Team::None)
          team = property;
    manager->SpawnPlayer(team);
  }
  if (KillCameraCache) world().destroy(KillCameraCache);
  if (auto* hud = world().findInterface<IPlayerHealthHud>()) hud->OnKillCam(false, "", 0);
  // Last, because this routine was started on the object being destroyed.
  world().destroy(gameObject().ref());
}

// Switches off collisions between the local player's capsule and this body's hit boxes, pair by
// pair. Nothing happens while the local player is not found or its capsule is inactive. Parts that
// are inactive now are skipped and stay uncovered until another call.
void ks_BodyPartManager::IgnorePlayerCollider() {
  const std::int32_t view = ks_GameManager::Static(world()).m_view;
  Ref<engine::GameObject> local = FindPlayerRoot(view);
  if (!local) return;
  Ref<physics::Collider> capsule = local->getComponent<physics::Collider>();
  if (!capsule || !capsule->isActiveAndEnabled()) return;
  physics::PhysicsSystem& physics = physics::PhysicsSystem::of(world());
  for (const Part& part : HitBoxs) {
    if (!part.m_Collider || !part.m_Collider->isActiveAndEnabled()) continue;
    physics.ignoreCollision(*capsule, *part.m_Collider, true);
  }
}

// Rebuilds the list from scratch, so damage values set on the old entries are lost. Each new entry
// starts with a bonus of 1 and no head flag; since the bonus is added, a collider that the table
// does not name gives one extra point of damage.
void ks_BodyPartManager::GetAllCollider() {
  HitBoxs.clear();
  std::vector<Ref<physics::Collider>> colliders = getComponentsInChildren<physics::Collider>(true);
  if (colliders.empty()) {
    Log::warning("This transform no have colliders in children's");
    return;
  }
  for (const Ref<physics::Collider>& collider : colliders) {
    collider->gameObject().setTag(HitBoxTag);
    HitBoxs.push_back(Part{collider->gameObject().name(), collider, 1.0f, false});
  }
}

// Copies the list's values onto the parts, so later edits to HitBoxs take effect only after
// another call. A part that already has a receiver keeps it and is updated, which makes repeated
// calls harmless to the count of receivers.
void ks_BodyPartManager::AddScript() {
  if (HitBoxs.empty()) {
    Log::warning("Hit box List is empty, get hit box before");
    return;
  }
  // Has to be on the root already; otherwise the receivers get an empty reference and their hits
  // go nowhere.
  Ref<ks_PlayerDamageManager> manager = Root().gameObject().getComponent<ks_PlayerDamageManager>();
  for (const Part& part : HitBoxs) {
    if (!part.m_Collider) continue;
    engine::GameObject& object = part.m_Collider->gameObject();
    Ref<ks_BodyPart> script = object.getComponent<ks_BodyPart>();
    if (!script) script = object.addComponent<ks_BodyPart>();
    script->TakeHeatShot = part.m_HeatShot;
    script->multiplier = part.m_Multipler;
    script->HealtScript = manager;
  }
}

// Looks the bones up by object name at any depth. A name that is not found leaves its field as it
// was.
void ks_BodyPartManager::GetRequireBones() {
  if (engine::Transform* hand = transform().findDeep("RightHand"))
    RightHand = hand->gameObject().ref();
  if (engine::Transform* hips = transform().findDeep("Pelvis"))
    PelvisBone = hips->gameObject().ref();
}

// ---------------------------------------------------------------- assembly

void AddPlayerBody(engine::GameObject& root) {
  engine::World& world = root.world();
  Ref<engine::GameObject> body = world.createObject("Body", root.ref());
  std::vector<std::pair<const HitBoxLayout*, Ref<engine::GameObject>>> made;
  for (const HitBoxLayout& layout : kHitBoxes) {
    Ref<engine::GameObject> part = world.createObject(layout.name, body);
    part->transform().setLocalPosition(layout.center);
    switch (layout.shape) {
      case Shape::Sphere:
        part->addComponent<physics::SphereCollider>()->radius = layout.size.x;
        break;
      case Shape::Box:
        part->addComponent<physics::BoxCollider>()->size = layout.size;
        break;
      case Shape::Capsule: {
        auto capsule = part->addComponent<physics::CapsuleCollider>();
        capsule->radius = layout.size.x;
        capsule->height = layout.size.y;
        break;
      }
    }
    auto bone = part->addComponent<physics::Rigidbody>();
    // Kinematic from the start, so physics does not pull the parts away from the living player.
    bone->isKinematic = true;
    bone->mass = layout.mass;
    made.emplace_back(&layout, part);
  }
  // A second pass, so a part can be joined to any other wherever it stands in the table. It makes
  // four joints: chest to pelvis, head to chest and each leg to the pelvis.
  for (const auto& [layout, part] : made) {
    if (layout->joinedTo == nullptr) continue;
    for (const auto& [other, otherPart] : made) {
      if (std::string_view(other->name) != layout->joinedTo) continue;
      auto joint = part->addComponent<physics::CharacterJoint>();
      joint->connectedBody = otherPart->getComponent<physics::Rigidbody>();
      joint->anchor = layout->anchor;
      joint->axis = Vector3{0.0f, 1.0f, 0.0f};
    }
  }
  // The hands are children of the chest and move with it. The right one ends up at (0.26, 0.27,
  // 0.12) in the body's frame, and the left mirrors it across x.
  if (engine::Transform* chest = body->transform().find("Chest")) {
    Ref<engine::GameObject> hand = world.createObject("RightHand", chest->gameObject().ref());
    hand->transform().setLocalPosition(kRightHand);
    Ref<engine::GameObject> left = world.createObject("LeftHand", chest->gameObject().ref());
    left->transform().setLocalPosition(Vector3{-kRightHand.x, kRightHand.y, kRightHand.z});
  }
  // The feet at the lower ends of the legs, where foot IK plants them.
  for (const char* leg : {"LeftLeg", "RightLeg"})
    if (engine::Transform* thigh = body->transform().find(leg))
      world
          .createObject(std::string(leg) == "LeftLeg" ? "LeftFoot" : "RightFoot",
                        thigh->gameObject().ref())
          ->transform()
          .setLocalPosition(kFootBelowLeg);

  // Added once parts, bones and hands exist, because it finds them by searching below the body.
  auto manager = body->addComponent<ks_BodyPartManager>();
  manager->GetAllCollider();
  for (ks_BodyPartManager::Part& part : manager->HitBoxs) {
    for (const HitBoxLayout& layout : kHitBoxes) {
      if (part.name != layout.name) continue;
      // Replaces the defaults from GetAllCollider; it must happen before AddScript copies the
      // values to the parts.
      part.m_Multipler = layout.added;
      part.m_HeatShot = layout.head;
    }
  }
  manager->GetRequireBones();

  // A damage manager already on the root is kept and only has its fields filled in.
  Ref<ks_PlayerDamageManager> damage = root.getComponent<ks_PlayerDamageManager>();
  if (!damage) damage = root.addComponent<ks_PlayerDamageManager>();
  // The flags of a capture-the-flag match see the player through it.
  if (!root.getComponent<PlayerFlagCarrier>()) root.addComponent<PlayerFlagCarrier>();
  damage->BodyManager = manager;
  damage->HitsSound = {"hit_body_1", "hit_body_2", "hit_body_3"};
  damage->InjuredSounds = {"hurt_1", "hurt_2"};
  damage->Blood = "blood_overlay";
  damage->PaintFlash = "hit_flash";
  damage->DeathIcon = "icon_death";
  damage->PaintFlashColor = Color{0.6f, 0.0f, 0.0f, 1.0f};
  damage->HealthColorGradient.Keys = {{0.0f, Color{0.85f, 0.1f, 0.1f, 1.0f}},
                                      {0.5f, Color{0.95f, 0.75f, 0.2f, 1.0f}},
                                      {1.0f, Color::white()}};
  damage->KillCamPrefab = "KillCam";
  // Needs both the finished hit-box list and the damage manager added above.
  manager->AddScript();

  body->addComponent<anim::Animator>()->setController(WorldAnimatorController(kPlayerAnimator));
  // Kept on the manager so that Ragdolled can switch it off and destroy it.
  manager->PlayerAnimation = body->addComponent<ks_PlayerAnimations>();
  body->addComponent<ks_PlayerIK>();
}

// Shows the body on remote copies and hides it for the player's own view. A body that has detached
// as a ragdoll keeps its active state whatever the role.
void SetBodyRole(engine::GameObject& root, bool local) {
  engine::Transform* body = root.transform().find("Body");
  if (body != nullptr) {
    Ref<ks_BodyPartManager> manager = body->gameObject().getComponent<ks_BodyPartManager>();
    if (!manager || !manager->isDetached()) body->gameObject().setActive(!local);
  }
  // Shots go through a remote copy's capsule to the hit boxes inside it.
  if (!local && root.getComponent<physics::CharacterController>())
    root.setLayer(physics::kIgnoreRaycastLayer);
}

}  // namespace zorn::game
