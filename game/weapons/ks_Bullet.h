#pragma once

// The travelling shot of every hitscan weapon: taken from the pool, set up
// with one shot record, it moves every frame and tests the segment it covered
// with one ray. The first hit is resolved by the collider's tag (damage to a
// body part, the local player or a bot; a decal on a surface), then the
// bullet deactivates and so returns to the pool. Replica bullets (isNetwork)
// only show effects: a hit is counted once, by the client that fired it.

#include <string>
#include <string_view>

#include "game/core/ks_BulletSettings.h"
#include "game/core/ks_ManagedBehaviour.h"
#include "game/weapons/BulletTemplates.h"
#include "platform/engine/math.h"
#include "platform/physics/physics_system.h"
#include "platform/render/renderer.h"

namespace zorn::game {

class ks_Bullet : public Managed<ks_Bullet> {
 public:
  // Longest flight, whatever the weapon's range [Units: s].
  static constexpr float kMaxFlightTime = 5.0f;

  // The shooter's position at the shot; the damage's origin.
  engine::Vector3 DirectionFrom{0.0f};
  bool isNetwork = false;
  int OwnGunID = 777;
  float damage = 0.0f;
  float impactForce = 0.0f;
  // Range of the random deviation factors.
  float maxInaccuracy = 0.0f;
  // Scale of the deviation (the gun's current spread).
  float variableInaccuracy = 0.0f;
  // [Units: m/s]
  float speed = 0.0f;
  std::string GunName;
  engine::Vector3 velocity{0.0f};
  engine::Vector3 newPos{0.0f};
  engine::Vector3 oldPos{0.0f};
  // Stays true until the next SetUp, so a spent bullet never moves.
  bool hasHit = false;
  // World-space deviation added to velocity every frame.
  engine::Vector3 direction{0.0f};
  physics::LayerMask HittableLayers = kBulletHittableLayers;
  // The tracer; removed for good at set-up when tracers are off.
  engine::Ref<render::Renderer> Trail;
  // Name of the bot that fired; empty for players' and replica bullets.
  std::string AIFrom;
  // View id credited for damage to bots.
  int AIViewID = 0;
  // The firing bot's team.
  Team AITeam = Team::All;

  // Prepares one flight from the bullet's current pose.
  void SetUp(const ks_BulletSettings& info);
  // Marks the bullet as a bot's shot; right after SetUp.
  void AISetUp(const std::string& AIname, int viewID, Team aiTeam);
  void ResetBullet();
  // A player's shot hurts only within this distance of where it started,
  // as the relay's rules count hits (a bot's shot is not limited). 0: no
  // limit, the default of every flight. [Units: m] [Limit: >= 0]
  void LimitRange(float metres) { range_ = metres; }
  void OnUpdate() override;
  void OnHit(const physics::PhysicsHit& hit);
  // Deactivates the bullet, which returns it to the pool.
  void Disable();

 private:
  void HitPlayer(engine::GameObject& target);
  void HitBodyPart(engine::GameObject& target);
  void HitBot(const physics::PhysicsHit& hit, engine::GameObject& target);
  // The hit player's team from its owner's properties; the local player's
  // when the object has no owner.
  Team TeamOf(const engine::GameObject& player) const;
  const net::Player* LocalPlayer() const;
  // [Units: s of game time] when this flight times out.
  double flightEnd_ = 0.0;
  // LimitRange's distance, and where the flight started.
  float range_ = 0.0f;
  engine::Vector3 start_{0.0f};
  bool damages_ = true;  // this hit is within the range
  void SpawnDecal(std::string_view name, const physics::PhysicsHit& hit);
  void SpawnBlood(const physics::PhysicsHit& hit);
  void PlaceEffect(std::string_view name, const physics::PhysicsHit& hit,
                   const engine::Quaternion& rotation);
};

}  // namespace zorn::game
