#include "platform/nav/nav_agents.h"

#include "platform/engine/log.h"
#include "platform/nav/nav_detail.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorn::nav {

namespace {

constexpr float kUnknownDistance = std::numeric_limits<float>::infinity();
// Below this the agent is standing still and keeps its facing [m/s].
constexpr float kTurnSpeedThreshold = 0.1f;
// A link is crossed at the agent's speed, but never slower than this [m/s].
constexpr float kMinClimbSpeed = 0.5f;

// These three states lie between an accepted request and a planned or failed path.
bool planning(unsigned char targetState) {
  return targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

Vector3 vec(const float* p) {
  return {p[0], p[1], p[2]};
}

// A value game code broke (NaN, infinity, below the floor) falls back to a
// sane one, so one bad assignment cannot poison the whole crowd.
float sane(float value, float floor, float fallback) {
  // The finite test has to come first, because std::max(NaN, floor) returns NaN. With floor 0.01
  // and fallback 0.5, a radius of -1 becomes 0.01 and a NaN becomes 0.5.
  return std::isfinite(value) ? std::max(value, floor) : fallback;
}

// The crowd starts across a link as soon as a walking agent whose path
// takes it is near the link's start, whatever its speed, and times the
// crossing by that speed: an agent halted there (stopped, or at its stopping
// distance) went onto a ladder at speed 0 and hung at its start for good. So
// one that near crosses at its climbing speed, halted or not.
bool nearLinkAhead(const dtNavMesh& mesh, const dtCrowdAgent& a) {
  if (a.state != DT_CROWDAGENT_STATE_WALKING) return false;
  // The crowd's trigger radius, and a little for how far it moves this step.
  const float reach = a.params.radius * 2.25f + 0.25f;
  const auto near = [&](const float* point) {
    return dtVdist2DSqr(a.npos, point) < reach * reach && std::abs(a.npos[1] - point[1]) < 1.0f;
  };
  if (planning(a.targetState)) {
    // The path planned in this very step may take any link: near the end
    // of one, count on it.
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
      const dtMeshTile* tile = mesh.getTile(t);
      if (tile == nullptr || tile->header == nullptr) continue;
      for (int i = 0; i < tile->header->offMeshConCount; ++i) {
        const dtOffMeshConnection& link = tile->offMeshCons[i];
        if (near(&link.pos[0]) || ((link.flags & DT_OFFMESH_CON_BIDIR) && near(&link.pos[3])))
          return true;
      }
    }
    return false;
  }
  if (a.targetState != DT_CROWDAGENT_TARGET_VALID) return false;
  const dtPolyRef* path = a.corridor.getPath();
  // A link a few polygons on is still far away.
  const int ahead = std::min(a.corridor.getPathCount(), 4);
  for (int i = 1; i < ahead; ++i) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    mesh.getTileAndPolyByRefUnsafe(path[i], &tile, &poly);
    if (poly->getType() != DT_POLYTYPE_OFFMESH_CONNECTION) continue;
    float start[3];
    float end[3];
    if (dtStatusFailed(mesh.getOffMeshConnectionPolyEndPoints(path[i - 1], path[i], start, end)))
      return false;
    return near(start);
  }
  return false;
}

}  // namespace

struct NavAgents::Slot {
  std::uint32_t generation = 0;
  bool active = false;
  AgentParams params;
  Quaternion rotation = engine::quat::identity;
  bool hasDestination = false;
  bool stopped = false;
  PathStatus status = PathStatus::Invalid;
  float remaining = kUnknownDistance;
  // Where the last step() started from.
  Vector3 previous{0.0f};
  // The destination last asked for, before snapping onto the mesh.
  Vector3 requested{0.0f};
  // Crossing a link (a ladder) at the agent's own speed: the crowd jumps
  // across in a blink, then waits at the far end until the climb is done.
  bool climbing = false;
  bool wasOffMesh = false;
  Vector3 climbFrom{0.0f};
  Vector3 climbTo{0.0f};
  float climbTime = 0.0f;  // [s] the whole crossing
  float climbed = 0.0f;    // [s] of it so far
};

// At least one slot is made, even for a zero or negative maxAgents. The crowd gets the same count,
// so an index it hands out is also valid in slots_.
NavAgents::NavAgents(const NavMesh& mesh, int maxAgents, float maxAgentRadius)
    : mesh_(mesh),
      crowd_(dtAllocCrowd(), dtFreeCrowd),
      slots_(static_cast<std::size_t>(std::max(1, maxAgents))),
      maxAgentRadius_(maxAgentRadius) {
  crowd_->init(static_cast<int>(slots_.size()), maxAgentRadius, mesh.detail().mesh.get());
  // Medium sampling: walkers a few metres apart steer round each other as
  // well, at half the cost per agent of the finer grid (a 16-bot match spent
  // a sixth of its time here).
  dtObstacleAvoidanceParams avoidance = *crowd_->getObstacleAvoidanceParams(0);
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 2;
  crowd_->setObstacleAvoidanceParams(0, &avoidance);
}

// Defined here because destroying slots_ needs the full Slot type.
NavAgents::~NavAgents() = default;

// Null for a null handle, an index out of range, an empty slot, or one refilled since the handle
// was issued. The pointer stays good because slots_ is never resized after construction.
NavAgents::Slot* NavAgents::slot(AgentHandle agent) {
  if (agent.generation == 0 || agent.index >= slots_.size()) return nullptr;
  Slot& s = slots_[agent.index];
  return s.active && s.generation == agent.generation ? &s : nullptr;
}

const NavAgents::Slot* NavAgents::slot(AgentHandle agent) const {
  return const_cast<NavAgents*>(this)->slot(agent);
}

// Sends cleaned values to the crowd and leaves the slot as the caller set it, so params() returns
// the raw numbers. `speedCap` takes the place of params.speed, which lets update() slow an agent
// without losing its top speed.
void NavAgents::applyParams(int index, const Slot& s, float speedCap) {
  dtCrowdAgentParams p{};
  // The crowd was set up for agents up to maxAgentRadius_, so a larger one is cut down: with a
  // limit of 2, a radius of 3 becomes 2.
  p.radius = std::min(sane(s.params.radius, 0.01f, 0.5f), maxAgentRadius_);
  p.height = sane(s.params.height, 0.01f, 2.0f);
  p.maxAcceleration = sane(s.params.acceleration, 0.01f, 8.0f);
  p.maxSpeed = sane(speedCap, 0.0f, 0.0f);
  // Both ranges grow with the agent: a radius of 0.5 m looks 6 m around for neighbours and walls
  // and 15 m ahead to shorten the path.
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  // A halted agent plans no avoidance: it has no speed to steer with.
  if (s.params.avoidance && p.maxSpeed > 0.0f) {
    p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  }
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  crowd_->updateAgentParameters(index, &p);
}

AgentHandle NavAgents::add(const Vector3& position, const AgentParams& params,
                           const Quaternion& rotation) {
  const std::optional<Vector3> onMesh = mesh_.samplePosition(position, kPathSnapExtents[1]);
  if (!onMesh) {
    engine::Log::warning("Navigation agent not placed: no mesh near ({}, {}, {})", position.x,
                         position.y, position.z);
    return {};
  }
  dtCrowdAgentParams p{};
  p.radius = std::min(sane(params.radius, 0.01f, 0.5f), maxAgentRadius_);
  p.height = sane(params.height, 0.01f, 2.0f);
  p.maxAcceleration = 1.0f;
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  const int index = crowd_->addAgent(&onMesh->x, &p);
  if (index < 0) {
    engine::Log::warning("Navigation agent not placed: all {} agent slots are in use",
                         slots_.size());
    return {};
  }
  Slot& s = slots_[static_cast<std::size_t>(index)];
  const std::uint32_t generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
  s = Slot{};
  s.generation = generation;
  s.active = true;
  s.params = params;
  s.rotation = rotation;
  s.previous = *onMesh;
  applyParams(index, s, params.speed);
  return {static_cast<std::uint32_t>(index), generation};
}

void NavAgents::remove(AgentHandle agent) {
  Slot* s = slot(agent);
  if (s == nullptr) return;
  crowd_->removeAgent(static_cast<int>(agent.index));
  // The generation stays as it is. Clearing `active` is enough to make the handle stale, and the
  // next add() in this slot raises the number.
  s->active = false;
}

bool NavAgents::contains(AgentHandle agent) const {
  return slot(agent) != nullptr;
}

int NavAgents::count() const {
  int n = 0;
  for (const Slot& s : slots_) n += s.active ? 1 : 0;
  return n;
}

bool NavAgents::setDestination(AgentHandle agent, const Vector3& destination) {
  Slot* s = slot(agent);
  if (s == nullptr) return false;
  const int index = static_cast<int>(agent.index);
  const dtCrowdAgent* a = crowd_->getAgent(index);
  // Game code asks again for the same point every frame: known before any
  // mesh query.
  if (s->hasDestination && a->targetState != DT_CROWDAGENT_TARGET_FAILED &&
      engine::distance(s->requested, destination) < 1e-3f)
    return true;
  const dtQueryFilter* filter = crowd_->getFilter(0);
  dtPolyRef ref = 0;
  float nearest[3];
  mesh_.detail().query->findNearestPoly(&destination.x, kPathSnapExtents, filter, &ref, nearest);
  if (ref == 0) {
    crowd_->resetMoveTarget(index);
    s->hasDestination = false;
    s->status = PathStatus::Invalid;
    s->remaining = kUnknownDistance;
    return false;
  }
  s->requested = destination;
  if (s->hasDestination && a->targetState != DT_CROWDAGENT_TARGET_FAILED && a->targetRef == ref &&
      dtVdistSqr(a->targetPos, nearest) < 1e-6f) {
    return true;  // another point that snaps to the same place
  }
  if (!crowd_->requestMoveTarget(index, ref, nearest)) {
    crowd_->resetMoveTarget(index);
    s->hasDestination = false;
    s->status = PathStatus::Invalid;
    s->remaining = kUnknownDistance;
    return false;
  }
  // A new path keeps the last status and distance until it is planned, so
  // retargeting every frame (following someone) still reads sensible values.
  if (!s->hasDestination) s->remaining = kUnknownDistance;
  s->hasDestination = true;
  return true;
}

bool NavAgents::resetPath(AgentHandle agent) {
  Slot* s = slot(agent);
  if (s == nullptr) return false;
  // The stop flag is not touched: an agent stopped earlier still needs resume() after it gets a
  // new destination.
  crowd_->resetMoveTarget(static_cast<int>(agent.index));
  s->hasDestination = false;
  s->status = PathStatus::Invalid;
  s->remaining = kUnknownDistance;
  return true;
}

bool NavAgents::stop(AgentHandle agent) {
  Slot* s = slot(agent);
  if (s == nullptr) return false;
  // Only sets the flag. The next update() turns it into a speed cap of 0, and the crowd brakes at
  // the agent's acceleration.
  s->stopped = true;
  return true;
}

bool NavAgents::resume(AgentHandle agent) {
  Slot* s = slot(agent);
  if (s == nullptr) return false;
  s->stopped = false;
  return true;
}

bool NavAgents::isStopped(AgentHandle agent) const {
  const Slot* s = slot(agent);
  return s != nullptr && s->stopped;
}

bool NavAgents::warp(AgentHandle agent, const Vector3& position) {
  Slot* s = slot(agent);
  if (s == nullptr) return false;
  const dtQueryFilter* filter = crowd_->getFilter(0);
  dtPolyRef ref = 0;
  float nearest[3];
  mesh_.detail().query->findNearestPoly(&position.x, kPathSnapExtents, filter, &ref, nearest);
  if (ref == 0) return false;
  // What dtCrowd::addAgent does to a fresh agent, kept in the same slot so the
  // handle stays valid.
  dtCrowdAgent* a = crowd_->getEditableAgent(static_cast<int>(agent.index));
  a->corridor.reset(ref, nearest);
  a->boundary.reset();
  a->partial = false;
  a->topologyOptTime = 0.0f;
  a->targetReplanTime = 0.0f;
  a->nneis = 0;
  a->ncorners = 0;
  dtVset(a->dvel, 0, 0, 0);
  dtVset(a->nvel, 0, 0, 0);
  dtVset(a->vel, 0, 0, 0);
  dtVcopy(a->npos, nearest);
  s->previous = vec(nearest);
  s->climbing = s->wasOffMesh = false;
  a->desiredSpeed = 0.0f;
  a->state = DT_CROWDAGENT_STATE_WALKING;
  a->targetState = DT_CROWDAGENT_TARGET_NONE;
  s->hasDestination = false;
  s->status = PathStatus::Invalid;
  s->remaining = kUnknownDistance;
  return true;
}

std::optional<AgentParams> NavAgents::params(AgentHandle agent) const {
  const Slot* s = slot(agent);
  if (s == nullptr) return std::nullopt;
  return s->params;
}

bool NavAgents::setParams(AgentHandle agent, const AgentParams& params) {
  Slot* s = slot(agent);
  if (s == nullptr) return false;
  // Reaches the crowd at the next update(), as do setSpeed() and setStoppingDistance().
  s->params = params;
  return true;
}

bool NavAgents::setSpeed(AgentHandle agent, float speed) {
  Slot* s = slot(agent);
  if (s == nullptr) return false;
  s->params.speed = speed;
  return true;
}

bool NavAgents::setStoppingDistance(AgentHandle agent, float distance) {
  Slot* s = slot(agent);
  if (s == nullptr) return false;
  s->params.stoppingDistance = distance;
  return true;
}

bool NavAgents::setRotation(AgentHandle agent, const Quaternion& rotation) {
  Slot* s = slot(agent);
  if (s == nullptr) return false;
  s->rotation = rotation;
  return true;
}

std::optional<Vector3> NavAgents::position(AgentHandle agent) const {
  const Slot* s = slot(agent);
  if (s == nullptr) return std::nullopt;
  return currentPosition(static_cast<int>(agent.index), *s);
}

Vector3 NavAgents::currentPosition(int index, const Slot& s) const {
  if (s.climbing)
    return engine::lerp(s.climbFrom, s.climbTo,
                        s.climbTime > 0.0f ? s.climbed / s.climbTime : 1.0f);
  return vec(crowd_->getAgent(index)->npos);
}

std::optional<Vector3> NavAgents::interpolatedPosition(AgentHandle agent, float alpha) const {
  const Slot* s = slot(agent);
  if (s == nullptr) return std::nullopt;
  return engine::lerp(s->previous, currentPosition(static_cast<int>(agent.index), *s),
                      std::clamp(alpha, 0.0f, 1.0f));
}

std::optional<Quaternion> NavAgents::rotation(AgentHandle agent) const {
  const Slot* s = slot(agent);
  if (s == nullptr) return std::nullopt;
  return s->rotation;
}

std::optional<Vector3> NavAgents::velocity(AgentHandle agent) const {
  const Slot* s = slot(agent);
  if (s == nullptr) return std::nullopt;
  if (s->climbing && s->climbTime > 0.0f) return (s->climbTo - s->climbFrom) / s->climbTime;
  return vec(crowd_->getAgent(static_cast<int>(agent.index))->vel);
}

std::optional<Vector3> NavAgents::destination(AgentHandle agent) const {
  const Slot* s = slot(agent);
  if (s == nullptr) return std::nullopt;
  if (!s->hasDestination) return currentPosition(static_cast<int>(agent.index), *s);
  return vec(crowd_->getAgent(static_cast<int>(agent.index))->targetPos);
}

bool NavAgents::hasPath(AgentHandle agent) const {
  const Slot* s = slot(agent);
  // False during replanning, even though pathStatus() and remainingDistance() still give the old
  // path's values then.
  return s != nullptr && s->hasDestination && !pathPending(agent) &&
         s->status != PathStatus::Invalid;
}

bool NavAgents::pathPending(AgentHandle agent) const {
  const Slot* s = slot(agent);
  return s != nullptr && s->hasDestination &&
         planning(crowd_->getAgent(static_cast<int>(agent.index))->targetState);
}

PathStatus NavAgents::pathStatus(AgentHandle agent) const {
  const Slot* s = slot(agent);
  return s != nullptr ? s->status : PathStatus::Invalid;
}

float NavAgents::remainingDistance(AgentHandle agent) const {
  const Slot* s = slot(agent);
  return s != nullptr ? s->remaining : kUnknownDistance;
}

float NavAgents::measureRemaining(int index) const {
  const dtCrowdAgent* a = crowd_->getAgent(index);
  if (a->ncorners == 0) return dtVdist(a->npos, a->corridor.getTarget());
  float total = dtVdist(a->npos, &a->cornerVerts[0]);
  for (int i = 1; i < a->ncorners; ++i) {
    total += dtVdist(&a->cornerVerts[(i - 1) * 3], &a->cornerVerts[i * 3]);
  }
  if (a->cornerFlags[a->ncorners - 1] & DT_STRAIGHTPATH_END) return total;
  // The end lies beyond the corners the crowd looks ahead to. Walking the
  // whole corridor for every agent every step cost more than the steering;
  // the straight last leg is exact once the end comes into view, which is
  // where stopping distances and "nearly there" checks look.
  return total + dtVdist(&a->cornerVerts[(a->ncorners - 1) * 3], a->corridor.getTarget());
}

void NavAgents::update(float dt) {
  step(dt);
  turn(dt);
}

void NavAgents::step(float dt) {
  if (!(dt > 0.0f)) return;
  // Speed caps first: a stopped agent brakes, and one nearing its stopping
  // distance slows so that it halts there rather than overshooting.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.active) continue;
    float cap = s.params.speed;
    if (s.stopped || s.climbing) {
      cap = 0.0f;
    } else if (s.hasDestination && std::isfinite(s.remaining)) {
      const float left = s.remaining - sane(s.params.stoppingDistance, 0.0f, 0.0f);
      cap = left <= 0.0f
                ? 0.0f
                : std::min(cap, std::sqrt(2.0f * sane(s.params.acceleration, 0.01f, 8.0f) * left));
    }
    if (cap < kMinClimbSpeed &&
        nearLinkAhead(*mesh_.detail().mesh, *crowd_->getAgent(static_cast<int>(i))))
      cap = std::max(sane(s.params.speed, 0.0f, 0.0f), kMinClimbSpeed);
    applyParams(static_cast<int>(i), s, cap);
    s.previous = currentPosition(static_cast<int>(i), s);
  }

  crowd_->update(dt, nullptr);

  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.active) continue;
    const int index = static_cast<int>(i);
    const dtCrowdAgent* a = crowd_->getAgent(index);
    trackClimb(s, *a, dt);
    if (!s.hasDestination) continue;
    if (a->targetState == DT_CROWDAGENT_TARGET_VALID) {
      s.status = a->partial ? PathStatus::Partial : PathStatus::Complete;
      s.remaining = measureRemaining(index);
    } else if (a->targetState == DT_CROWDAGENT_TARGET_FAILED ||
               a->targetState == DT_CROWDAGENT_TARGET_NONE) {
      s.status = PathStatus::Invalid;
      s.remaining = kUnknownDistance;
    }
  }
}

void NavAgents::trackClimb(Slot& s, const dtCrowdAgent& a, float dt) {
  const bool offMesh = a.state == DT_CROWDAGENT_STATE_OFFMESH;
  if (offMesh && !s.wasOffMesh) {
    // The corridor already starts at the link's far end. The crowd is across
    // in half the time the climb takes, so an agent sent straight back goes
    // from where the climb had got to.
    s.climbing = true;
    s.climbFrom = s.previous;
    s.climbTo = vec(a.corridor.getPos());
    s.climbTime = engine::distance(s.climbFrom, s.climbTo) /
                  std::max(sane(s.params.speed, 0.0f, 0.0f), kMinClimbSpeed);
    s.climbed = std::min(dt, s.climbTime);
  } else if (s.climbing) {
    s.climbed += dt;
    if (s.climbed >= s.climbTime) s.climbing = false;
  }
  s.wasOffMesh = offMesh;
}

void NavAgents::turn(float dt) {
  if (!(dt > 0.0f)) return;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.active || !s.params.updateRotation) continue;
    const dtCrowdAgent* a = crowd_->getAgent(static_cast<int>(i));
    const Vector3 flat{a->vel[0], 0.0f, a->vel[2]};
    if (engine::magnitude(flat) > kTurnSpeedThreshold) {
      s.rotation = engine::quat::rotateTowards(s.rotation, engine::quat::lookRotation(flat),
                                               sane(s.params.angularSpeed, 0.0f, 0.0f) * dt);
    }
  }
}

}  // namespace zorn::nav
