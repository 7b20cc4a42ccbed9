#pragma once

// Navigation in a World: NavMeshSystem holds the world's mesh and its agents
// and moves them at the start of every frame; a NavMeshAgent component puts
// its object on the mesh while it is enabled and carries the object's
// transform along its path.
//
// The crowd (paths, steering, avoidance) steps at a fixed rate of its own,
// kCrowdRate by default, and the transforms it drives are interpolated
// between its last two steps, so they trail the crowd by up to one step;
// turning runs every frame.

#include "platform/engine/component.h"
#include "platform/engine/system.h"
#include "platform/nav/nav_agents.h"
#include "platform/nav/nav_mesh.h"

#include <memory>
#include <optional>
#include <vector>

namespace zorn::engine {
class World;
}

namespace zorn::nav {

class NavMeshAgent;

class NavMeshSystem final : public engine::System {
 public:
  // [Hz] Steps of the crowd per second of game time. Bots look at their path
  // a few times a second; stepping them at every frame of a 60 Hz match made
  // the crowd the dearest part of the game.
  static constexpr double kCrowdRate = 20.0;

  // The world's navigation, added on first use.
  static NavMeshSystem& of(engine::World& world);

  // [Hz] > 0; 0 steps the crowd once every frame by the frame's time.
  void setCrowdRate(double stepsPerSecond);
  double crowdRate() const { return crowdRate_; }

  // Replaces the mesh (a new map); agents of enabled components are placed
  // anew at their objects' positions and lose their paths. Worlds of one
  // thread may share a mesh.
  void setMesh(std::shared_ptr<const NavMesh> mesh, int maxAgents = 128);
  const NavMesh* mesh() const { return mesh_.get(); }
  // The mesh's queries; nothing (an Invalid path) while the world has no mesh.
  std::optional<Vector3> samplePosition(const Vector3& point, float maxDistance,
                                        std::uint32_t areaMask = kAllAreas) const;
  NavPath findPath(const Vector3& from, const Vector3& to,
                   std::uint32_t areaMask = kAllAreas) const;
  NavAgents* agents() { return agents_.get(); }

  // Agents move before the components' update, so game code sees this frame's pose.
  void frameStart(engine::World& world) override;

 private:
  friend class NavMeshAgent;
  void attach(NavMeshAgent& agent);
  void detach(NavMeshAgent& agent);
  void place(NavMeshAgent& agent);
  // Runs the crowd steps due after a frame of dt seconds; the share of a
  // step that is left, for the interpolation.
  float stepCrowd(double dt);

  std::shared_ptr<const NavMesh> mesh_;
  double crowdRate_ = kCrowdRate;
  // Game time the crowd still owes [s]; starts due, so a new agent moves at once.
  double crowdDebt_ = 1.0 / kCrowdRate;
  std::unique_ptr<NavAgents> agents_;
  std::vector<engine::Ref<NavMeshAgent>> members_;
};

// While enabled, the agent owns its object's position: move the object with
// warp(), not through its transform, or turn updatePosition off (a copy that
// follows a pose from the network) and drive the transform yourself.
class NavMeshAgent : public engine::Component {
 public:
  // Read each frame; change them at any time.
  float speed = 3.5f;             // [m/s]
  float acceleration = 8.0f;      // [m/s^2]
  float angularSpeed = 120.0f;    // [deg/s]
  float stoppingDistance = 0.0f;  // [m]
  float radius = 0.5f;            // [m]
  float height = 2.0f;            // [m]
  bool avoidance = true;
  bool updatePosition = true;  // the agent moves the transform
  bool updateRotation = true;  // the agent turns the transform toward its travel

  void onEnable() override;
  void onDisable() override;

  // False when the destination is off the mesh or the agent is not on one.
  bool setDestination(const Vector3& destination);
  Vector3 destination() const;
  void resetPath();
  bool isStopped() const;
  void setStopped(bool stopped);
  void stop() { setStopped(true); }
  void resume() { setStopped(false); }
  bool warp(const Vector3& position);

  bool isOnNavMesh() const;
  Vector3 velocity() const;
  // The agent's own position, also when updatePosition is off.
  Vector3 nextPosition() const;
  bool hasPath() const;
  bool pathPending() const;
  PathStatus pathStatus() const;
  float remainingDistance() const;

 private:
  friend class NavMeshSystem;
  AgentParams params() const;
  NavAgents* agents() const;

  // A copy (a template instance) gets an agent of its own when enabled.
  struct Binding {
    AgentHandle handle;
    Binding() = default;
    Binding(const Binding&) {}
    Binding& operator=(const Binding&) {
      handle = {};
      return *this;
    }
  };
  Binding binding_;
};

}  // namespace zorn::nav
