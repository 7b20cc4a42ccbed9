// The agent's patrol with no one in sight: map-wide points, walked to the end.

#include "game/bots/BotPatrolPoints.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "platform/engine/world.h"

namespace zorn::game {

namespace {

// [m] A patrol point this close is reached.
constexpr float kArrived = 2.0f;
// [s] Longest walk to one patrol point; a bot held up that long picks another.
constexpr float kLongestWalk = 30.0f;

}  // namespace

bool ks_AIShooterAgent::PatrolMapWide() {
  if (!Agent) return false;
  const nav::NavMesh* mesh = nav::NavMeshSystem::of(world()).mesh();
  if (mesh == nullptr) return false;
  const engine::Vector3 here = transform().position();
  const bool walking =
      Agent->pathPending() || (Agent->hasPath() && Agent->pathStatus() != nav::PathStatus::Invalid);
  if (mapWide_ && walking && glm::distance(here, finalPosition) > kArrived &&
      time - lastPathTime <= kLongestWalk) {
    SetDestination(finalPosition);
    return true;
  }
  const std::optional<engine::Vector3> point =
      world().local<BotPatrolPoints>().Pick(mesh, Random(), here, time);
  if (!point) return false;
  finalPosition = *point;
  lastPathTime = time;
  mapWide_ = true;
  StoppingDistance(0.1f);
  SetCrouch(false);
  SetDestination(finalPosition);
  return true;
}

}  // namespace zorn::game
