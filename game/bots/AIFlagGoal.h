#pragma once

// A bot in capture the flag: the flags see it as a carrier, and on the
// master's copy it names the errand the agent heads for instead of a patrol
// or a strafe (it still shoots on the way): a carrier runs home, a bot
// near its own dropped or stolen flag goes after it, and the attackers (every
// two bots in three by view id) go for the enemy flag. Off with the game data's
// "BotsPlayFlags", or in any other mode, the agent plays as before.

#include <optional>
#include <vector>

#include "game/match/FlagCarrier.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zorn::game {

class ks_AIShooterAgent;
class ks_FlagInfo;

class AIFlagGoal : public FlagCarrier {
 public:
  // [m] A bot this close to its own flag away from home goes after it.
  float RescueRange = 30.0f;

  Team CarrierTeam() const override;
  bool CarrierAlive() const override;
  std::string CarrierName() const override;
  std::int32_t CarrierActor() const override { return 0; }

  // Where the bot should go now; none when the flags ask nothing of it.
  std::optional<engine::Vector3> Errand() const;
  // After the agent's own tick: the errand and its pace win.
  void lateUpdate() override;

 private:
  ks_AIShooterAgent* Agent() const;
  bool IsAttacker() const;
  // The scene's flags, shared by every bot of the world and looked up again at
  // most once a second while fewer than two live ones are known (a scene
  // search per bot and frame was most of a bot match's time; most modes have
  // no flags).
  const std::vector<engine::Ref<ks_FlagInfo>>& Flags() const;
  std::optional<engine::Vector3> lastErrand_;
  mutable engine::Ref<ks_AIShooterAgent> agent_;
};

}  // namespace zorn::game
