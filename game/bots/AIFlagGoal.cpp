/*
 * Turns the state of the two flags into a destination for the bot's navigation agent. Each
 * lateUpdate asks Errand, which sorts the flags into own and enemy, snapshots them and leaves the
 * choice to PlanFlagErrand. The path is replanned only when the errand or the agent's destination
 * has drifted far enough. The flag list and flank points are shared by the bots of a world, so
 * Flags has to run before the flank points are read.
 */
#include "game/bots/AIFlagGoal.h"

#include <algorithm>
#include <array>

#include "game/bots/BotKitGoal.h"
#include "game/bots/ks_AIMananger.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/config/ks_GameData.h"
#include "game/match/ks_FlagInfo.h"
#include "game/weapons/PlacedKit.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/nav/nav_mesh_agent.h"

namespace zorn::game {

using engine::Vector3;

namespace {

// [m] A new errand this far from the last one replans the path.
constexpr float kReplanDistance = 1.0f;
// [m] how far from a flank point the navigation mesh is looked for.
constexpr float kFlankSnapRadius = 6.0f;
// [m/s] how fast a bot on an errand runs.
constexpr float kErrandSpeed = 5.5f;

struct SceneFlags {
  std::vector<engine::Ref<ks_FlagInfo>> flags;
  // Far enough in the past that the first call of Flags searches at once, even at world time 0.
  double searchedAt = -1.0e9;
  // The flank points of side -1 and +1 on the navigation mesh, once both flags are known.
  std::optional<std::array<Vector3, 2>> flanks;
};

FlagSight SightOf(const ks_FlagInfo& flag) {
  return FlagSight{.Phase = flag.State().Phase,
                   .Position = flag.transform().position(),
                   .Home = flag.m_HomePosition,
                   .CarrierView = flag.State().CarrierView};
}

}  // namespace

// Looked up on first use and cached in a mutable field, so the const queries can share it; while
// none is found, each call looks again.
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
  // A bot without a health component counts as alive; with one, health must be above 0.
  return !agent->AIHealth || agent->AIHealth->Health > 0;
}

std::string AIFlagGoal::CarrierName() const {
  const ks_AIShooterAgent* agent = Agent();
  return agent != nullptr ? agent->AIName() : std::string();
}

// Matches by name in the team's slot list; a team other than Recon reads Team1PlayersSlots.
// Without a match the view id stands in, so roles still spread: view 6 gives 6 % 4 = 2, an
// attacker.
int AIFlagGoal::Seat() const {
  const engine::Ref<ks_AIMananger> manager = ks_AIMananger::Instance();
  const ks_AIShooterAgent* agent = Agent();
  if (manager && agent != nullptr) {
    const auto& seats =
        agent->AITeam == Team::Recon ? manager->Team2PlayersSlots : manager->Team1PlayersSlots;
    for (std::size_t i = 0; i < seats.size(); ++i)
      if (seats[i].Bot == agent->AIName()) return static_cast<int>(i);
  }
  return CarrierView();
}

std::pair<ks_FlagInfo*, ks_FlagInfo*> AIFlagGoal::OwnAndEnemy() const {
  const Team team = CarrierTeam();
  ks_FlagInfo* own = nullptr;
  ks_FlagInfo* enemy = nullptr;
  for (const engine::Ref<ks_FlagInfo>& flag : Flags())
    if (flag) (flag->m_Team == team ? own : enemy) = flag.get();
  if (own == nullptr || enemy == nullptr) return {nullptr, nullptr};
  return {own, enemy};
}

// A view of 0 never carries, even if it equals the flag's CarrierView.
bool AIFlagGoal::Carrying() const {
  const auto [own, enemy] = OwnAndEnemy();
  const std::int32_t view = CarrierView();
  return enemy != nullptr && view != 0 && enemy->State().Phase == FlagPhase::Carried &&
         enemy->State().CarrierView == view;
}

bool AIFlagGoal::Plays() const {
  // Missing game data leaves flag play on; only an explicit false turns it off.
  const ks_GameData* data = ks_GameData::Instance();
  if (data != nullptr && !data->BotsPlayFlags) return false;
  return CarrierAlive();
}

FlagBot AIFlagGoal::Self() const {
  return FlagBot{.Position = transform().position(), .View = CarrierView(), .Seat = Seat()};
}

bool AIFlagGoal::Pressing() const {
  if (!Plays()) return false;
  const auto [own, enemy] = OwnAndEnemy();
  if (own == nullptr || enemy == nullptr) return false;
  return FlagErrandPresses(Self(), SightOf(*own), SightOf(*enemy), Plan);
}

std::optional<Vector3> AIFlagGoal::Errand() const {
  if (!Plays()) return std::nullopt;
  const Team team = CarrierTeam();
  const auto [own, enemy] = OwnAndEnemy();
  if (own == nullptr || enemy == nullptr) return std::nullopt;
  SceneFlags& known = world().local<SceneFlags>();
  // OwnAndEnemy above has already gone through Flags, which clears the flank points after a new
  // search, so points kept here belong to the current flags.
  if (!known.flanks) {
    // Ordered by team, not by own and enemy, so both teams share the same sides. With Delta home
    // at (0, 0, 0), Recon home at (0, 0, 100) and an offset of 30, side -1 is (-30, 0, 50) and
    // side +1 is (30, 0, 50) before snapping to the mesh.
    const ks_FlagInfo& delta = team == Team::Delta ? *own : *enemy;
    const ks_FlagInfo& recon = team == Team::Delta ? *enemy : *own;
    std::array<Vector3, 2> flanks{};
    for (int side : {-1, 1}) {
      Vector3 point =
          FlankPoint(delta.m_HomePosition, recon.m_HomePosition, side, Plan.FlankOffset);
      // With no walkable mesh in range the unsnapped point is kept.
      if (std::optional<Vector3> onMesh = nav::NavMeshSystem::of(world()).samplePosition(
              point, kFlankSnapRadius, nav::kWalkableArea))
        point = *onMesh;
      flanks[side < 0 ? 0 : 1] = point;
    }
    known.flanks = flanks;
  }
  const Vector3 flanks[2] = {(*known.flanks)[0], (*known.flanks)[1]};
  return PlanFlagErrand(Self(), SightOf(*own), SightOf(*enemy), flanks, Plan);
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
    // The flank points came from the old flags' homes and must be worked out again.
    known.flanks.reset();
  }
  return known.flags;
}

void AIFlagGoal::lateUpdate() {
  ks_AIShooterAgent* agent = Agent();
  if (agent == nullptr || !agent->isAuthority() || !agent->Agent) return;
  engine::World::Scope scope(world());
  const std::optional<Vector3> errand = Errand();
  if (!errand) {
    // Forgotten so that the next errand sets a destination even if it equals the last one.
    lastErrand_.reset();
    return;
  }
  // A bot on its way to a kit goes on there first, unless it runs for the flag.
  if (const engine::Ref<BotKitGoal> kits = getComponent<BotKitGoal>(); kits && kits->Wanted())
    return;
  // On an errand the bot runs, firing as it goes, rather than crouching to trade shots.
  agent->Agent->speed = std::max(agent->Agent->speed, kErrandSpeed);
  // Anything else that led the agent elsewhere (a kit, a cover) is overruled too.
  if (lastErrand_ && engine::distance(*lastErrand_, *errand) < kReplanDistance &&
      engine::distance(agent->Agent->destination(), *errand) < kReplanDistance)
    return;
  // Written only on a replan, so small moves add up: a target moving 0.4 m a frame is followed on
  // the third frame, at 1.2 m.
  lastErrand_ = errand;
  agent->Agent->stoppingDistance = 0.1f;
  agent->Agent->setDestination(*errand);
}

}  // namespace zorn::game
