#pragma once

// A bot in capture the flag: the flags see it as a carrier, and on the
// master's copy it names the errand the agent heads for instead of a patrol
// or a strafe (it still shoots on the way), as BotFlagPlan decides from the
// flags and the bot's seat in its team: a carrier runs home round a flank,
// attackers go for the enemy flag or escort its carrier, a returner brings
// the own flag back, a guard holds the base. Off with the game data's
// "BotsPlayFlags", or in any other mode, the agent plays as before.

#include <optional>
#include <utility>
#include <vector>

#include "game/bots/BotFlagPlan.h"
#include "game/match/FlagCarrier.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zorn::game {

class ks_AIShooterAgent;
class ks_FlagInfo;

class AIFlagGoal : public FlagCarrier {
 public:
  FlagPlanSettings Plan;

  Team CarrierTeam() const override;
  bool CarrierAlive() const override;
  std::string CarrierName() const override;
  std::int32_t CarrierActor() const override { return 0; }

  // Where the bot should go now; none when the flags ask nothing of it.
  std::optional<engine::Vector3> Errand() const;
  // True while the bot carries the enemy flag: nothing else may lead it off its way home.
  bool Carrying() const;
  // True while its errand is a run for the enemy flag or home with it: the
  // agent then fights on the move, taking no cover and fetching no kit.
  bool Pressing() const;
  // After the agent's own tick: the errand and its pace win.
  void lateUpdate() override;

 private:
  ks_AIShooterAgent* Agent() const;
  // The bot's place in its team's seats; stays over its lives, unlike its view.
  int Seat() const;
  // The scene's flags, shared by every bot of the world and looked up again at
  // most once a second while fewer than two live ones are known (a scene
  // search per bot and frame was most of a bot match's time; most modes have
  // no flags).
  const std::vector<engine::Ref<ks_FlagInfo>>& Flags() const;
  // The bot's own flag and the enemy's; none of them while either is unknown.
  std::pair<ks_FlagInfo*, ks_FlagInfo*> OwnAndEnemy() const;
  // True when flags are played here and the bot is alive to play them.
  bool Plays() const;
  FlagBot Self() const;
  std::optional<engine::Vector3> lastErrand_;
  mutable engine::Ref<ks_AIShooterAgent> agent_;
};

}  // namespace zorn::game
