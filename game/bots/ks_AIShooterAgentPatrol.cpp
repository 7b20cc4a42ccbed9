// The agent's search with no one in sight: toward what it heard or where it
// last saw its target, else map-wide patrol points, each walked to the end.

#include "game/bots/BotPatrolPoints.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterWeapon.h"
#include "game/config/ks_GameData.h"
#include "game/core/Noises.h"
#include "platform/engine/world.h"

namespace zorn::game {

namespace {

// [m] A patrol point this close is reached.
constexpr float kArrived = 2.0f;
// [s] Longest walk to one patrol point; a bot held up that long picks another.
constexpr float kLongestWalk = 30.0f;
// [m] Hearing range when no game data is loaded.
constexpr float kDefaultHearingRange = 30.0f;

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
  return WalkTo(*point, true);
}

bool ks_AIShooterAgent::IsCandidate(const engine::GameObject& root) const {
  if (&root == &transform().root().gameObject()) return false;
  for (const engine::Ref<engine::GameObject>& candidate : PlayersInRoom)
    if (candidate && &candidate->transform().root().gameObject() == &root && !IsDeadTarget(root))
      return true;
  return false;
}

void ks_AIShooterAgent::NoteLastSeen() {
  if (!Target || ObstacleBetweenTarget || IsDeadTarget(*Target)) return;
  lastSeen_ = Target->transform().position();
  hasLastSeen_ = true;
}

bool ks_AIShooterAgent::SearchByEar() {
  if (!Agent || nav::NavMeshSystem::of(world()).mesh() == nullptr) return false;
  lookToDirection = false;
  ForceCoverFire = false;
  if (AIWeapon) AIWeapon->isFiring = false;
  const ks_GameData* data = ks_GameData::Instance();
  const float hearing = data != nullptr ? data->BotHearingRange : kDefaultHearingRange;
  const engine::Vector3 here = transform().position();
  const std::vector<Noises::Noise>& noises = world().local<Noises>().Recent(time);
  for (auto noise = noises.rbegin(); noise != noises.rend(); ++noise) {
    if (!noise->source || !IsCandidate(*noise->source)) continue;
    const float reach =
        noise->kind == Noises::Kind::Footstep ? hearing * Noises::kFootstepShare : hearing;
    if (glm::distance(here, noise->position) > reach) continue;
    const std::optional<engine::Vector3> onMesh =
        nav::NavMeshSystem::of(world()).samplePosition(noise->position, 4.0f, nav::kWalkableArea);
    if (!onMesh) continue;
    // What it heard is fresher than what it saw, and is kept as well once
    // the noise is gone.
    lastSeen_ = *onMesh;
    hasLastSeen_ = true;
    return GoSearching(*onMesh);
  }
  if (hasLastSeen_) {
    if (glm::distance(here, lastSeen_) > kArrived) return GoSearching(lastSeen_);
    hasLastSeen_ = false;
  }
  AgentState = AIAgentState::Patroling;
  return PatrolMapWide();
}

bool ks_AIShooterAgent::GoSearching(engine::Vector3 point) {
  AgentState = AIAgentState::Searching;
  return WalkTo(point, false);
}

bool ks_AIShooterAgent::WalkTo(engine::Vector3 point, bool mapWide) {
  finalPosition = point;
  lastPathTime = time;
  mapWide_ = mapWide;
  StoppingDistance(0.1f);
  SetCrouch(false);
  SetDestination(finalPosition);
  return true;
}

}  // namespace zorn::game
