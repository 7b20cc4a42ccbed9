/*
 * Ties navigation agents to game objects: a world's system owns the mesh and the agent set built
 * on it, and an enabled component holds a handle into that set. Enabling enrols a component
 * whether or not there is a mesh, and setMesh places those already enrolled. A frame with time to
 * run passes the components' settings in, steps the crowd, turns the agents and then writes poses
 * back to the transforms.
 */
#include "platform/nav/nav_mesh_agent.h"

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorn::nav {

NavMeshSystem& NavMeshSystem::of(engine::World& world) {
  if (NavMeshSystem* existing = world.system<NavMeshSystem>()) return *existing;
  return world.addSystem(std::make_unique<NavMeshSystem>());
}

void NavMeshSystem::setMesh(std::shared_ptr<const NavMesh> mesh, int maxAgents) {
  // The agent set was built from *mesh_, so it goes before that pointer is replaced. With a null
  // mesh the members stay enrolled for the next setMesh.
  agents_.reset();
  mesh_ = std::move(mesh);
  if (mesh_) agents_ = std::make_unique<NavAgents>(*mesh_, maxAgents);
  for (const engine::Ref<NavMeshAgent>& member : members_) {
    if (!member) continue;
    // A handle belongs to the set that issued it, and without a new mesh place() returns before
    // writing another.
    member->binding_.handle = {};
    place(*member);
  }
}

std::optional<Vector3> NavMeshSystem::samplePosition(const Vector3& point, float maxDistance,
                                                     std::uint32_t areaMask) const {
  if (!mesh_) return std::nullopt;
  return mesh_->samplePosition(point, maxDistance, areaMask);
}

NavPath NavMeshSystem::findPath(const Vector3& from, const Vector3& to,
                                std::uint32_t areaMask) const {
  return mesh_ ? mesh_->findPath(from, to, areaMask) : NavPath{};
}

void NavMeshSystem::place(NavMeshAgent& agent) {
  if (!agents_) return;
  const engine::Transform& transform = agent.transform();
  agent.binding_.handle = agents_->add(transform.position(), agent.params(), transform.rotation());
}

void NavMeshSystem::attach(NavMeshAgent& agent) {
  // Enrolled before the mesh check, so an agent enabled too early is still placed by a later
  // setMesh.
  members_.emplace_back(&agent);
  if (!agents_) {
    engine::Log::warning("Navigation agent on '{}' has no navigation mesh to walk", agent.name());
    return;
  }
  place(agent);
}

void NavMeshSystem::detach(NavMeshAgent& agent) {
  if (agents_) agents_->remove(agent.binding_.handle);
  agent.binding_.handle = {};
  const engine::Ref<NavMeshAgent> self(&agent);
  // The same sweep drops references whose component is gone, so dead entries do not gather.
  std::erase_if(members_, [&](const engine::Ref<NavMeshAgent>& member) {
    return !member || member.key() == self.key();
  });
}

void NavMeshSystem::setCrowdRate(double stepsPerSecond) {
  // Negative, infinite and NaN rates become 0, the once-per-frame mode. Otherwise a whole interval
  // is owed at once, so the next frame with time in it steps.
  crowdRate_ = std::isfinite(stepsPerSecond) && stepsPerSecond > 0.0 ? stepsPerSecond : 0.0;
  crowdDebt_ = crowdRate_ > 0.0 ? 1.0 / crowdRate_ : 0.0;
}

float NavMeshSystem::stepCrowd(double dt) {
  if (crowdRate_ <= 0.0) {
    agents_->step(static_cast<float>(dt));
    return 1.0f;
  }
  // A long frame (a hitch) runs a few steps, never an unbounded catch-up.
  constexpr int kMaxStepsPerFrame = 4;
  const double interval = 1.0 / crowdRate_;
  crowdDebt_ += dt;
  for (int i = 0; i < kMaxStepsPerFrame && crowdDebt_ >= interval; ++i) {
    agents_->step(static_cast<float>(interval));
    crowdDebt_ -= interval;
  }
  // Debt beyond one interval is dropped, which keeps the result within 1. A 1 s frame with nothing
  // owed steps four times for 0.2 s, and the 0.8 s left becomes 0.05.
  crowdDebt_ = std::min(crowdDebt_, interval);
  return static_cast<float>(crowdDebt_ / interval);
}

void NavMeshSystem::frameStart(engine::World& world) {
  if (!agents_ || members_.empty()) return;
  const float dt = world.time().deltaTime();
  if (dt <= 0.0f) return;
  // Turning starts from the transform, so a facing set by game code holds
  // while the agent stands still.
  for (const engine::Ref<NavMeshAgent>& member : members_) {
    if (!member) continue;
    agents_->setParams(member->binding_.handle, member->params());
    if (member->updateRotation) {
      agents_->setRotation(member->binding_.handle, member->transform().rotation());
    }
  }
  const float alpha = stepCrowd(dt);
  agents_->turn(dt);
  for (const engine::Ref<NavMeshAgent>& member : members_) {
    // A member can be enrolled yet off the mesh, and the optionals dereferenced below rely on a
    // handle the set knows.
    if (!member || !agents_->contains(member->binding_.handle)) continue;
    engine::Transform& transform = member->transform();
    const AgentHandle handle = member->binding_.handle;
    if (member->updatePosition)
      transform.setPosition(*agents_->interpolatedPosition(handle, alpha));
    if (member->updateRotation) transform.setRotation(*agents_->rotation(handle));
  }
}

void NavMeshAgent::onEnable() {
  NavMeshSystem::of(world()).attach(*this);
}

// Looks the system up without of(), which would add a new one during teardown.
void NavMeshAgent::onDisable() {
  // During teardown the system may already be gone with its agents.
  if (NavMeshSystem* system = world().system<NavMeshSystem>()) system->detach(*this);
}

AgentParams NavMeshAgent::params() const {
  AgentParams p;
  p.radius = radius;
  p.height = height;
  p.speed = speed;
  p.acceleration = acceleration;
  p.angularSpeed = angularSpeed;
  p.stoppingDistance = stoppingDistance;
  p.avoidance = avoidance;
  p.updateRotation =
      true;  // the agent keeps its own facing; updateRotation picks whether it is applied
  return p;
}

// Looked up on each call and not kept, because setMesh replaces the whole set.
NavAgents* NavMeshAgent::agents() const {
  NavMeshSystem* system = world().system<NavMeshSystem>();
  return system != nullptr ? system->agents() : nullptr;
}

bool NavMeshAgent::setDestination(const Vector3& destination) {
  NavAgents* a = agents();
  if (a == nullptr) return false;
  // frameStart passes the settings on once a frame; this lets the request use fields changed since
  // then.
  a->setParams(binding_.handle, params());
  return a->setDestination(binding_.handle, destination);
}

Vector3 NavMeshAgent::destination() const {
  NavAgents* a = agents();
  const std::optional<Vector3> at = a != nullptr ? a->destination(binding_.handle) : std::nullopt;
  return at.value_or(transform().position());
}

void NavMeshAgent::resetPath() {
  if (NavAgents* a = agents()) a->resetPath(binding_.handle);
}

bool NavMeshAgent::isStopped() const {
  NavAgents* a = agents();
  return a != nullptr && a->isStopped(binding_.handle);
}

void NavMeshAgent::setStopped(bool stopped) {
  NavAgents* a = agents();
  if (a == nullptr) return;
  if (stopped) {
    a->stop(binding_.handle);
  } else {
    a->resume(binding_.handle);
  }
}

bool NavMeshAgent::warp(const Vector3& position) {
  NavAgents* a = agents();
  if (a == nullptr) return false;
  if (!a->contains(binding_.handle)) {
    // Not on the mesh yet: try to place it where asked.
    transform().setPosition(position);
    // The transform has already moved, whatever updatePosition says and whether or not this
    // placement succeeds.
    binding_.handle = a->add(position, params(), transform().rotation());
    return a->contains(binding_.handle);
  }
  if (!a->warp(binding_.handle, position)) return false;
  if (updatePosition) transform().setPosition(a->position(binding_.handle).value_or(position));
  return true;
}

bool NavMeshAgent::isOnNavMesh() const {
  NavAgents* a = agents();
  return a != nullptr && a->contains(binding_.handle);
}

Vector3 NavMeshAgent::velocity() const {
  NavAgents* a = agents();
  const std::optional<Vector3> velocity =
      a != nullptr ? a->velocity(binding_.handle) : std::nullopt;
  return velocity.value_or(Vector3{0.0f});
}

// Not interpolated, so it can be ahead of the transform, which is set between two steps.
Vector3 NavMeshAgent::nextPosition() const {
  NavAgents* a = agents();
  const std::optional<Vector3> at = a != nullptr ? a->position(binding_.handle) : std::nullopt;
  return at.value_or(transform().position());
}

bool NavMeshAgent::hasPath() const {
  NavAgents* a = agents();
  return a != nullptr && a->hasPath(binding_.handle);
}

bool NavMeshAgent::pathPending() const {
  NavAgents* a = agents();
  return a != nullptr && a->pathPending(binding_.handle);
}

PathStatus NavMeshAgent::pathStatus() const {
  NavAgents* a = agents();
  return a != nullptr ? a->pathStatus(binding_.handle) : PathStatus::Invalid;
}

// Infinity without an agent set keeps a test against stoppingDistance from reading as arrived.
float NavMeshAgent::remainingDistance() const {
  NavAgents* a = agents();
  return a != nullptr ? a->remainingDistance(binding_.handle)
                      : std::numeric_limits<float>::infinity();
}

}  // namespace zorn::nav
