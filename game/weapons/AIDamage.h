#pragma once

// What a bullet asks of a bot it hits. The bot's health and its hit boxes
// implement these; the weapons never depend on the bot code itself.

#include <string>

#include "game/core/ks_NexoHelper.h"
#include "game/core/ks_OnDamageInfo.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace zorn::game {

// The health of a bot, on the object its colliders hit.
class IAIShooterHealth : public engine::Component {
 public:
  // `vi` is the view id credited with the damage; `fromBot` is set for a
  // bot's shot, whose firing team is `team`.
  virtual void DoDamage(int damage, const std::string& wn, engine::Vector3 direction, int vi,
                        bool fromBot, Team team, bool ishead) = 0;
  // Damage now and every `each` seconds until cancelled (fire areas); `info`
  // (copied) names who is behind it, none for the map's own hazards.
  virtual void DoRepetingDamage(int damage, int each, const ks_OnDamageInfo* info) = 0;
  virtual void CancelRepetingDamage() = 0;
};

// One hit box of a bot's body; applies its own multiplier and passes the hit on.
class IAIHitBox : public engine::Component {
 public:
  virtual void DoDamage(int damage, const std::string& wn, engine::Vector3 direction, int viewID,
                        bool fromBot, Team team) = 0;
};

}  // namespace zorn::game
