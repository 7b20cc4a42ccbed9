#include "game/weapons/ks_Bullet.h"

#include <cmath>
#include <string_view>

#include "game/config/ks_GameData.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/core/ks_OnDamageInfo.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_BodyPart.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/weapons/AIDamage.h"
#include "game/weapons/DecalDestroyer.h"
#include "platform/engine/random.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace zorn::game {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Surface tags and the decal each leaves; any other tag leaves "decal".
struct SurfaceDecal {
  std::string_view tag;
  std::string_view decal;
};
constexpr SurfaceDecal kSurfaceDecals[] = {
    {"Wood", "decalw"}, {"Concrete", "decalc"}, {"Metal", "decalm"},
    {"Dirt", "decals"}, {"Water", "decalwt"},
};

std::string_view DecalFor(std::string_view tag) {
  for (const SurfaceDecal& entry : kSurfaceDecals)
    if (entry.tag == tag) return entry.decal;
  return "decal";
}

}  // namespace

void ks_Bullet::ResetBullet() {
  hasHit = false;
  AIFrom.clear();
  AIViewID = 0;
  AITeam = Team::All;
  range_ = 0.0f;
}

void ks_Bullet::SetUp(const ks_BulletSettings& info) {
  ResetBullet();
  damage = info.Damage;
  impactForce = info.ImpactForce;
  maxInaccuracy = info.MaxSpread;
  variableInaccuracy = info.Spread;
  speed = info.Speed;
  DirectionFrom = info.Position;
  GunName = info.WeaponName;
  OwnGunID = info.WeaponID;
  isNetwork = info.isNetwork;
  AIViewID = ks_GameManager::Static(world()).m_view;

  // Two independent side factors: the spread is a square, not a cone.
  engine::Random& random = world().local<engine::Random>();
  const float a = random.range(-maxInaccuracy, maxInaccuracy);
  const float b = random.range(-maxInaccuracy, maxInaccuracy);
  direction =
      transform().transformDirection(Vector3{a * variableInaccuracy, b * variableInaccuracy, 1.0f});

  newPos = oldPos = start_ = transform().position();
  velocity = speed * transform().forward();

  if (Trail) {
    const ks_GameData* data = ks_GameData::Instance();
    if (data != nullptr && !data->BulletTracer) {
      world().destroy(Trail);
      Trail = {};
    }
  }

  // The timeout belongs to this flight: a pooled bullet reused before its
  // last flight timed out must not be cut short by that flight's timer.
  flightEnd_ = world().time().timeAsDouble() + kMaxFlightTime;
}

void ks_Bullet::AISetUp(const std::string& AIname, int viewID, Team aiTeam) {
  AIFrom = AIname;
  AIViewID = viewID;
  AITeam = aiTeam;
}

void ks_Bullet::OnUpdate() {
  if (hasHit) return;
  if (world().time().timeAsDouble() >= flightEnd_) {
    Disable();
    return;
  }
  const float dt = world().time().deltaTime();
  newPos += (velocity + direction) * dt;

  const Vector3 travel = newPos - oldPos;
  const float length = engine::magnitude(travel);
  if (length > 0.0f) {
    std::optional<physics::PhysicsHit> hit = physics::PhysicsSystem::of(world()).raycast(
        oldPos, travel / length, length, HittableLayers, physics::QueryTriggers::Ignore);
    if (hit) {
      newPos = hit->point;
      OnHit(*hit);
      hasHit = true;
      Disable();
    }
  }

  oldPos = transform().position();
  transform().setPosition(newPos);
}

void ks_Bullet::OnHit(const physics::PhysicsHit& hit) {
  engine::GameObject* target = hit.gameObject.get();
  if (target == nullptr) return;
  damages_ = range_ <= 0.0f || !AIFrom.empty() || engine::distance(start_, hit.point) <= range_;

  if (!isNetwork && hit.rigidbody && !hit.rigidbody->isKinematic) {
    // The push is tuned for the default 0.02 s physics step.
    const float fixedStep = world().time().fixedDeltaTime();
    if (fixedStep > 0.0f) {
      const Vector3 force = transform().forward() * impactForce * (0.02f / fixedStep);
      hit.rigidbody->addForceAtPosition(force, hit.point);
    }
  }

  if (target->compareTag("Player")) {
    HitPlayer(*target);
  } else if (target->compareTag(ks_BodyPartManager::HitBoxTag)) {
    if (!isNetwork) HitBodyPart(*target);
    const ks_GameData* data = ks_GameData::Instance();
    if (data != nullptr && data->ShowBlood) SpawnBlood(hit);
  } else if (target->compareTag("AI")) {
    HitBot(hit, *target);
  } else if (target->compareTag("Projectile")) {
    // Stopped, nothing shown.
  } else {
    SpawnDecal(DecalFor(target->tag()), hit);
  }
}

void ks_Bullet::HitPlayer(engine::GameObject& target) {
  // Only a bot's bullet fired on this client hurts a player through its
  // movement capsule; players' shots reach each other through the hit boxes.
  if (isNetwork || AIFrom.empty()) return;
  engine::Ref<ks_PlayerDamageManager> manager = target.getComponent<ks_PlayerDamageManager>();
  if (!manager) return;
  if (!isOneTeamMode() && TeamOf(target) == AITeam) return;
  ks_OnDamageInfo info;
  info.Damage = damage;
  info.From = AIFrom;
  info.Cause = DamageCause::Bot;
  info.Direction = DirectionFrom;
  info.GunID = OwnGunID;
  info.Actor = 0;
  info.isHeadShot = false;
  manager->GetDamage(info);
}

void ks_Bullet::HitBodyPart(engine::GameObject& target) {
  engine::Ref<ks_BodyPart> part = target.getComponent<ks_BodyPart>();
  if (!part || !damages_) return;
  if (AIFrom.empty()) {
    part->GetDamage(damage, LocalName(), DamageCause::Player, DirectionFrom, OwnGunID);
    return;
  }
  // A bot's shot (on the client that runs the bot) at another player's body:
  // the bot deals it, under the same team rule as a hit on a player's capsule.
  // Naming the local player here would credit the bot's kills to that player.
  const engine::GameObject& player =
      part->HealtScript ? part->HealtScript->gameObject() : target.transform().root().gameObject();
  if (!isOneTeamMode() && TeamOf(player) == AITeam) return;
  part->GetDamage(damage, AIFrom, DamageCause::Bot, DirectionFrom, OwnGunID);
}

void ks_Bullet::HitBot(const physics::PhysicsHit& hit, engine::GameObject& target) {
  // A bot's own bullet passes its own body by: the shot just stops.
  if (!AIFrom.empty() && target.transform().root().gameObject().name() == AIFrom) return;
  if (!isNetwork && damages_) {
    // Bots take whole points; the fraction is dropped.
    const int points = static_cast<int>(damage);
    const bool fromBot = !AIFrom.empty();
    const Team team = fromBot ? AITeam : GetTeamEnum(LocalPlayer());
    if (engine::Ref<IAIShooterHealth> health = target.getComponent<IAIShooterHealth>())
      health->DoDamage(points, GunName, DirectionFrom, AIViewID, fromBot, team, false);
    else if (engine::Ref<IAIHitBox> box = target.getComponent<IAIHitBox>())
      box->DoDamage(points, GunName, DirectionFrom, AIViewID, fromBot, team);
  }
  SpawnBlood(hit);
}

Team ks_Bullet::TeamOf(const engine::GameObject& player) const {
  engine::Ref<net::NetworkViewComponent> view = GetNexoView(player);
  if (view && view->owner() != nullptr) return GetTeamEnum(view->owner());
  return GetTeamEnum(LocalPlayer());
}

const net::Player* ks_Bullet::LocalPlayer() const {
  const net::NetworkClient* client = Client();
  return client != nullptr ? client->localPlayer() : nullptr;
}

void ks_Bullet::SpawnDecal(std::string_view name, const physics::PhysicsHit& hit) {
  PlaceEffect(name, hit, engine::quat::lookRotation(hit.normal));
}

void ks_Bullet::SpawnBlood(const physics::PhysicsHit& hit) {
  PlaceEffect("blood", hit, engine::quat::fromToRotation(engine::vec3::up, hit.normal));
}

void ks_Bullet::PlaceEffect(std::string_view name, const physics::PhysicsHit& hit,
                            const Quaternion& rotation) {
  engine::Ref<ks_ObjectPooling> pool = ks_ObjectPooling::Instance(world());
  if (!pool) return;
  engine::Ref<engine::GameObject> effect = pool->Instantiate(name, hit.point, rotation);
  if (!effect) return;
  // Stuck to what was hit, so it moves with it.
  if (hit.gameObject) effect->transform().setParent(&hit.gameObject->transform());
  if (engine::Ref<DecalDestroyer> lifetime = effect->getComponent<DecalDestroyer>())
    lifetime->Restart();
}

void ks_Bullet::Disable() {
  gameObject().setActive(false);
}

}  // namespace zorn::game
