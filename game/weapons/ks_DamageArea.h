#pragma once

// A trigger volume that hurts whoever enters it: once on entry (OneTime) or
// on entry and every second while inside (Repeting). Placed in maps (fire
// pits) and carried by a fire bomb's explosion, which marks it player-caused
// with SetInfo so its repeated damage is the thrower's weapon damage. Only
// the local player's object carries the tag "Player", so each client hurts
// its own player; bots ("AI") are hurt only where the area is not a replica.
//
//   map::MapSceneOptions options;
//   AddDamageAreaMapHooks(options);   // "DamageArea" and "DeathZone" objects

#include <optional>
#include <string>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "game/core/ks_OnDamageInfo.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/physics/contact_receiver.h"

namespace zorn::map {
struct MapSceneOptions;
}

namespace zorn::game {

class ks_PlayerDamageManager;
class IAIShooterHealth;

class ks_DamageArea : public ks_NexoHelper, public physics::ContactReceiver {
 public:
  enum class AreaType { Repeting = 0, OneTime = 1 };

  AreaType m_Type = AreaType::OneTime;
  // Damage per hit. [Limit: 0..1000]
  int Damage = 5;
  bool isPlayerCaused = false;
  // The record of player-caused repeating damage (who and which weapon).
  std::optional<ks_OnDamageInfo> cacheInformation;
  std::vector<engine::Ref<ks_PlayerDamageManager>> AllHitted;
  std::vector<engine::Ref<IAIShooterHealth>> AIHitted;
  bool isNetwork = false;

  // Marks the area as left by `from`'s fire bomb (a bot's when fromBot);
  // isNetwork for a replica of another client's throw.
  void SetInfo(const std::string& from, bool isNetwork, bool fromBot = false);
  // The throwing bot's team: in a team mode its fire spares that team's players.
  Team BotTeam = Team::None;

  void onTriggerEnter(physics::Collider& other) override;
  void onTriggerExit(physics::Collider& other) override;
  void onDisable() override;

 private:
  struct BotInside {
    engine::Ref<IAIShooterHealth> health;
    int colliders = 0;
  };
  // cacheInformation aimed from here with the fire weapon's id.
  const ks_OnDamageInfo* fillCache();
  // In a team mode a player's fire spares his team mates, as his grenades do.
  bool sparesLocalPlayer();
  // The bots burning here, with how many of their colliders are inside.
  std::vector<BotInside> botColliders_;
};

// Hooks for the map objects "DamageArea" (m_Type, Damage) and "DeathZone"
// (TimeToDeath); both stand on the trigger box the map gives their `size`.
void AddDamageAreaMapHooks(map::MapSceneOptions& options);

}  // namespace zorn::game
