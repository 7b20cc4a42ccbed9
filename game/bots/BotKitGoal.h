#pragma once

// A bot that needs a kit fetches one, on the master's copy: a hurt bot goes
// to the nearest visible medical kit, one out of grenades to the nearest
// ammunition kit, when it is within SeekRange; it takes the kit through the
// item manager like a player and gives itself the content.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace zorn::game {

class ks_AIShooterAgent;
class PlacedKit;

class BotKitGoal : public engine::Component {
 public:
  // [Units: m] kits farther than this are left alone.
  float SeekRange = 25.0f;
  // [Units: health] at or below this a bot wants a medical kit.
  float HurtHealth = 60.0f;

  // The kit the bot should go for now; none when it needs none or none is near.
  engine::Ref<PlacedKit> Wanted() const;
  // After the agent's own tick: the kit wins over a patrol or a strafe.
  void lateUpdate() override;

 private:
  ks_AIShooterAgent* Agent() const;
  mutable engine::Ref<ks_AIShooterAgent> agent_;
};

}  // namespace zorn::game
