#include "game/bots/AIFlagGoal.h"

#include <algorithm>

#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/config/ks_GameData.h"
#include "game/match/ks_FlagInfo.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/nav/nav_mesh_agent.h"

namespace zorn::game {

using engine::Vector3;

namespace {

// [m] A new errand this far from the last one replans the path.
constexpr float kReplanDistance = 1.0f;
// [m/s] how fast a bot on an errand runs.
constexpr float kErrandSpeed = 5.5f;

struct SceneFlags {
  std::vector<engine::Ref<ks_FlagInfo>> flags;
  double searchedAt = -1.0e9;
};

}  // namespace

ks_AIShooterAgent* AIFlagGoal::Agent() const {
  if (!agent_) agent_ = getComponent<ks_AIShooterAgent>();
  return agent_.get();
}

Team AIFlagGoal::CarrierTeam() const {
  const ks_AIShooterAgent* agent = Agent();
  return agent != nullptr ? agent->AITeam : Team::None;
}

bool AIFlagGoal::CarrierAlive() const {
  const ks_AIShooterAgent* agent = Agent();
  if (agent == nullptr || agent->death || !agent->enabled()) return false;
  if (gameObject().name().find("(die)") != std::string::npos) return false;
  return !agent->AIHealth || agent->AIHealth->Health > 0;
}

std::string AIFlagGoal::CarrierName() const {
  const ks_AIShooterAgent* agent = Agent();
  return agent != nullptr ? agent->AIName() : std::string();
}

bool AIFlagGoal::IsAttacker() const {
  return CarrierView() % 3 != 0;
}

std::optional<Vector3> AIFlagGoal::Errand() const {
  const ks_GameData* data = ks_GameData::Instance();
  if (data != nullptr && !data->BotsPlayFlags) return std::nullopt;
  if (!CarrierAlive()) return std::nullopt;
  const Team team = CarrierTeam();
  ks_FlagInfo* own = nullptr;
  ks_FlagInfo* enemy = nullptr;
  for (const engine::Ref<ks_FlagInfo>& flag : Flags())
    if (flag) (flag->m_Team == team ? own : enemy) = flag.get();
  if (own == nullptr || enemy == nullptr) return std::nullopt;
  const std::int32_t self = CarrierView();
  if (enemy->State().Phase == FlagPhase::Carried && enemy->State().CarrierView == self)
    return own->m_HomePosition;
  const Vector3 here = transform().position();
  if (!own->IsHome() && engine::distance(here, own->transform().position()) < RescueRange)
    return own->transform().position();
  if (!IsAttacker()) return std::nullopt;
  // A team-mate has the enemy flag: run beside him and draw the fire.
  if (enemy->State().Phase == FlagPhase::Carried) return enemy->transform().position();
  return enemy->transform().position();
}

const std::vector<engine::Ref<ks_FlagInfo>>& AIFlagGoal::Flags() const {
  SceneFlags& known = world().local<SceneFlags>();
  const bool complete =
      known.flags.size() >= 2 && std::all_of(known.flags.begin(), known.flags.end(),
                                             [](const auto& flag) { return bool(flag); });
  const double now = world().time().time();
  if (!complete && now - known.searchedAt >= 1.0) {
    known.searchedAt = now;
    known.flags = world().findObjectsOfType<ks_FlagInfo>();
  }
  return known.flags;
}

void AIFlagGoal::lateUpdate() {
  ks_AIShooterAgent* agent = Agent();
  if (agent == nullptr || !agent->isAuthority() || !agent->Agent) return;
  engine::World::Scope scope(world());
  const std::optional<Vector3> errand = Errand();
  if (!errand) {
    lastErrand_.reset();
    return;
  }
  // On an errand the bot runs, firing as it goes, rather than crouching to trade shots.
  agent->Agent->speed = std::max(agent->Agent->speed, kErrandSpeed);
  if (lastErrand_ && engine::distance(*lastErrand_, *errand) < kReplanDistance) return;
  lastErrand_ = errand;
  agent->Agent->stoppingDistance = 0.1f;
  agent->Agent->setDestination(*errand);
}

}  // namespace zorn::game
