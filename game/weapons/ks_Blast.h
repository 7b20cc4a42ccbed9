#pragma once

// A grenade's explosion, on its explosion template. The thrower's copy
// (isNetwork false) hurts the players and bots within explosionRadius with a
// linear fall-off and shakes the local player's camera when near; a replica
// only shows. The object removes itself after DisappearIn / 2.
//
// Players are hurt through their ks_PlayerDamageManager (cause Bot and the
// bot's name for a bot's blast, Explosion and the local name otherwise);
// bots through the first "AI" collider of each bot root in the sphere.

#include <string>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "platform/engine/transform.h"

namespace zorn::net {
struct Player;
}

namespace zorn::game {

class ks_Blast : public ks_NexoHelper {
 public:
  enum class ExplosionType { Normal = 0, Shake = 1 };

  // The camera shake a blast in range gives the local player.
  static constexpr float kShakeAmount = 0.3f;
  static constexpr float kShakeDuration = 1.0f;  // [Units: s]
  static constexpr float kShakeIntensity = 0.25f;

  ExplosionType m_Type = ExplosionType::Normal;
  // Damage at distance 0; the projectile's damage replaces it.
  float explosionDamage = 50.0f;
  // Reach of the damage and the shake. [Units: m] [Limit: > 0]
  float explosionRadius = 50.0f;
  // The object is removed after half of it. [Units: s]
  float DisappearIn = 3.0f;
  int WeaponID = 0;
  bool isNetwork = false;
  bool isFromBot = false;
  int AIViewID = 0;
  std::string BotName;
  Team AITeam = Team::None;

  void AISetUp(int viewID, Team team, const std::string& botName);
  void DoDamage();
  void ApplyShake();
  // The room's players with a scene object in range that this blast may hurt.
  std::vector<const net::Player*> GetPlayersInRange();
  // Linear fall-off to 0 at the radius; 0 for a team mate of the local
  // player (p given, team mode, unless it is the local player with
  // SelfGrenadeDamage on).
  int CalculatePlayerDamage(const engine::Transform& trans, const net::Player* p);
  // The local player's object is within the radius.
  bool isMyInRange();

  void start() override;

 private:
  bool inRange(const engine::Transform& trans) const;
};

}  // namespace zorn::game
