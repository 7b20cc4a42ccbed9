#pragma once

// Agents that walk the navigation mesh: each follows a path to its
// destination with a speed, an acceleration and a turn rate, stops within its
// stopping distance, and steers around the other agents. Stepped explicitly
// with update(dt), or with step(dt) at a rate of the caller's and turn(dt)
// every frame in between; the same calls in the same order give the same motion.

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/nav/nav_mesh.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class dtCrowd;
struct dtCrowdAgent;

namespace zorn::nav {

using engine::Quaternion;

// Refers to one agent. A handle whose agent was removed reads as none: as in
// the physics world, a read of a value gives none, a state query its "none"
// answer (no path, Invalid, unknown distance, not stopped) and a setter false.
struct AgentTag;
using AgentHandle = engine::Handle<AgentTag>;

struct AgentParams {
  float radius = 0.5f;            // [m] (0, maxAgentRadius]
  float height = 2.0f;            // [m] > 0
  float speed = 3.5f;             // [m/s] top speed, >= 0
  float acceleration = 8.0f;      // [m/s^2] > 0; also the braking rate
  float angularSpeed = 120.0f;    // [deg/s] turn rate toward the direction of travel, >= 0
  float stoppingDistance = 0.0f;  // [m] the agent halts this far (along the path) from the end
  bool updateRotation = true;     // turn to face the direction of travel
  bool avoidance = true;          // steer around other agents
};

class NavAgents {
 public:
  // `mesh` must outlive this object.
  explicit NavAgents(const NavMesh& mesh, int maxAgents = 128, float maxAgentRadius = 2.0f);
  ~NavAgents();
  NavAgents(const NavAgents&) = delete;
  NavAgents& operator=(const NavAgents&) = delete;

  // Places an agent on the mesh point nearest to `position`; a null handle
  // (and one warning line) when there is none nearby or the pool is full.
  AgentHandle add(const Vector3& position, const AgentParams& params = {},
                  const Quaternion& rotation = engine::quat::identity);
  void remove(AgentHandle agent);
  bool contains(AgentHandle agent) const;
  int count() const;

  // Plans a path to the mesh point nearest to `destination`; false when that
  // is off the mesh (the old path is dropped then). While the new path is
  // planned, status and remaining distance stay those of the old one.
  bool setDestination(AgentHandle agent, const Vector3& destination);
  // Drops the path; the agent brakes to a halt.
  bool resetPath(AgentHandle agent);
  // A stopped agent keeps its path and brakes; resume() walks on.
  bool stop(AgentHandle agent);
  bool resume(AgentHandle agent);
  bool isStopped(AgentHandle agent) const;
  // Moves the agent at once to the mesh point nearest to `position`, dropping
  // its path and velocity (and a link it was crossing).
  bool warp(AgentHandle agent, const Vector3& position);

  std::optional<AgentParams> params(AgentHandle agent) const;
  bool setParams(AgentHandle agent, const AgentParams& params);
  bool setSpeed(AgentHandle agent, float speed);
  bool setStoppingDistance(AgentHandle agent, float distance);
  bool setRotation(AgentHandle agent, const Quaternion& rotation);

  std::optional<Vector3> position(AgentHandle agent) const;
  // Between the positions before and after the last step(): 0 gives the
  // one before, 1 the current one.
  std::optional<Vector3> interpolatedPosition(AgentHandle agent, float alpha) const;
  std::optional<Quaternion> rotation(AgentHandle agent) const;
  std::optional<Vector3> velocity(AgentHandle agent) const;
  // The mesh point the current path aims at (the requested one, snapped).
  std::optional<Vector3> destination(AgentHandle agent) const;
  bool hasPath(AgentHandle agent) const;
  // Still planning the path asked for by setDestination().
  bool pathPending(AgentHandle agent) const;
  // Complete or Partial once planned (Partial: the destination cannot be
  // reached, the path ends at the closest reachable point); Invalid without a
  // path or when planning failed.
  PathStatus pathStatus(AgentHandle agent) const;
  // [m] along the path to its end; infinity while unknown (no path, or pending).
  // When the end lies beyond the few corners the crowd looks ahead to, the
  // last leg is taken straight to the end (a lower bound).
  float remainingDistance(AgentHandle agent) const;

  // A link (a ladder) is crossed in a straight line at the agent's speed.
  // Advances every agent by dt seconds: step(dt), then turn(dt).
  void update(float dt);
  // Moves every agent along its path by dt seconds (the dear part: paths,
  // steering, avoidance).
  void step(float dt);
  // Turns every agent toward its travel by dt seconds of its turn rate.
  void turn(float dt);

 private:
  struct Slot;
  Slot* slot(AgentHandle agent);
  const Slot* slot(AgentHandle agent) const;
  void applyParams(int index, const Slot& slot, float speedCap);
  float measureRemaining(int index) const;
  Vector3 currentPosition(int index, const Slot& slot) const;
  void trackClimb(Slot& slot, const dtCrowdAgent& agent, float dt);

  const NavMesh& mesh_;
  std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd_;
  std::vector<Slot> slots_;
  float maxAgentRadius_;
};

}  // namespace zorn::nav
