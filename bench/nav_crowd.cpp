// 16 agents walking the arena (content/maps/arena.json) from point to point,
// each taking the next of 64 points once it is within 0.5 m of its goal: the
// navigation system of a World (NavMeshAgent components, transforms carried
// along) against DetourCrowd driven directly the same way, with the same
// agent and avoidance settings and the same crowd rate. One iteration is one
// second of game time in frames of 1/60 s.

#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_navigation.h"
#include "platform/nav/nav_detail.h"
#include "platform/nav/nav_mesh_agent.h"

#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using zorn::engine::GameObject;
using zorn::engine::Ref;
using zorn::nav::NavMesh;
using zorn::nav::NavMeshAgent;
using zorn::nav::NavMeshSystem;
using zorn::nav::Vector3;

constexpr int kAgents = 16;
constexpr int kPoints = 64;
// Sixty frames of 1/60 s make one iteration one second of game time, which is why dividing
// arrivals by iterations gives a rate per game second.
constexpr int kFramesPerIteration = 60;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kArrived = 0.5f;  // [m]
// The bots' agent settings (game/bots/BotTemplate.cpp).
constexpr float kRadius = 0.4f;
constexpr float kHeight = 1.8f;
constexpr float kSpeed = 3.5f;
constexpr float kAcceleration = 8.0f;

struct Arena {
  std::shared_ptr<const NavMesh> mesh;
  std::vector<Vector3> points;
};

// Built on the first call and kept in a function static, so both benchmarks walk the same mesh and
// points. Each calls it ahead of its timed loop, which keeps the loading and mesh build out of the
// figures. The fixed seed repeats the same draws on every run, and a draw that finds no spot on
// the mesh is simply drawn again until 64 points exist.
const Arena& arena() {
  static const Arena loaded = [] {
    Arena a;
    const auto map = zorn::map::loadMap(std::string(ZORN_SOURCE_DIR) + "/content/maps/arena.json");
    a.mesh = NavMesh::build(zorn::map::navigationGeometry(*map.map), {}).mesh;
    std::mt19937 random(42);
    std::uniform_real_distribution<float> coordinate(-38.0f, 38.0f);
    while (a.points.size() < kPoints)
      if (auto p = a.mesh->samplePosition({coordinate(random), 0.0f, coordinate(random)}, 2.0f))
        a.points.push_back(*p);
    return a;
  }();
  return loaded;
}

// Agent i starts at point 4i and heads for the point after it.
std::size_t startPoint(int agent) {
  // With 16 agents the starts are 0, 4, 8 up to 60, so no two agents share a start index; agent 15
  // starts at point 60 and heads for 61. The modulo keeps the index in range if kAgents grows.
  return static_cast<std::size_t>(agent * 4) % kPoints;
}

// Measures across the ground only: index 1, the height, is left out, so a height difference
// between agent and target cannot hold off an arrival.
float flatDistance(const float* a, const float* b) {
  const float dx = a[0] - b[0];
  const float dz = a[2] - b[2];
  return std::sqrt(dx * dx + dz * dz);
}

void CrowdOurs(benchmark::State& state) {
  const Arena& a = arena();
  zorn::engine::World world;
  zorn::engine::World::Scope scope(world);
  NavMeshSystem::of(world).setMesh(a.mesh);
  std::vector<Ref<NavMeshAgent>> agents;
  std::vector<std::size_t> next;
  for (int i = 0; i < kAgents; ++i) {
    Ref<GameObject> object = world.createObject("walker");
    object->transform().setPosition(a.points[startPoint(i)]);
    Ref<NavMeshAgent> agent = object->addComponent<NavMeshAgent>();
    agent->radius = kRadius;
    agent->height = kHeight;
    agent->speed = kSpeed;
    agent->acceleration = kAcceleration;
    agents.push_back(agent);
    // next[i] is the index of the point agent i is heading for; it wraps from 63 back to 0.
    next.push_back((startPoint(i) + 1) % kPoints);
    agent->setDestination(a.points[next.back()]);
  }
  int arrivals = 0;
  for (auto _ : state) {
    for (int frame = 0; frame < kFramesPerIteration; ++frame) {
      for (int i = 0; i < kAgents; ++i) {
        NavMeshAgent& agent = *agents[static_cast<std::size_t>(i)];
        // The distance is read only once no path is pending, so an agent still waiting for its
        // route is not counted as arrived.
        if (!agent.pathPending() && agent.remainingDistance() < kArrived) {
          next[static_cast<std::size_t>(i)] = (next[static_cast<std::size_t>(i)] + 1) % kPoints;
          ++arrivals;
        }
        // Set on every frame, whether or not the goal changed, while the raw loop sends a request
        // only on arrival.
        agent.setDestination(a.points[next[static_cast<std::size_t>(i)]]);
      }
      world.step(kFrame);
    }
  }
  state.counters["arrivals_per_game_s"] =
      static_cast<double>(arrivals) / static_cast<double>(state.iterations());
}

void CrowdRaw(benchmark::State& state) {
  const Arena& a = arena();
  dtCrowd* crowd = dtAllocCrowd();
  crowd->init(kAgents, 2.0f, a.mesh->detail().mesh.get());
  // Detour returns these settings as const, so a copy is edited and written back to slot 0. The
  // agents use that slot because the zeroed params below leave obstacleAvoidanceType at 0; filter
  // 0 applies to them for the same reason.
  dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 2;
  crowd->setObstacleAvoidanceParams(0, &avoidance);
  const dtNavMeshQuery* query = crowd->getNavMeshQuery();
  const dtQueryFilter* filter = crowd->getFilter(0);
  // Half extents: the search box reaches 2 m to each side and 4 m up and down from the point.
  const float extents[3] = {2.0f, 4.0f, 2.0f};
  dtCrowdAgentParams params{};
  params.radius = kRadius;
  params.height = kHeight;
  params.maxAcceleration = kAcceleration;
  params.maxSpeed = kSpeed;
  // Both ranges scale with the radius: 0.4 * 12 gives 4.8 m for neighbours and walls, and 0.4 * 30
  // below gives 12 m for shortcutting the path.
  params.collisionQueryRange = kRadius * 12.0f;
  params.pathOptimizationRange = kRadius * 30.0f;
  params.separationWeight = 2.0f;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                       DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  std::vector<std::size_t> next;
  // The crowd takes a target as a polygon plus a point on it, so the goal is snapped to the mesh
  // first. If no polygon lies within the box, ref stays 0 and the agent keeps its previous target.
  // Passing &to.x relies on x, y and z lying next to each other as three floats.
  const auto request = [&](int index, const Vector3& to) {
    dtPolyRef ref = 0;
    float nearest[3];
    query->findNearestPoly(&to.x, extents, filter, &ref, nearest);
    if (ref != 0) crowd->requestMoveTarget(index, ref, nearest);
  };
  for (int i = 0; i < kAgents; ++i) {
    // A new crowd hands out its slots from 0 upwards, so index equals i here; the timed loop
    // depends on that when it calls getAgent(i).
    const int index = crowd->addAgent(&a.points[startPoint(i)].x, &params);
    next.push_back((startPoint(i) + 1) % kPoints);
    request(index, a.points[next.back()]);
  }
  const double interval = 1.0 / NavMeshSystem::kCrowdRate;
  // Starting with a full interval owed makes the crowd update in the very first frame.
  double owed = interval;
  int arrivals = 0;
  for (auto _ : state) {
    for (int frame = 0; frame < kFramesPerIteration; ++frame) {
      for (int i = 0; i < kAgents; ++i) {
        const dtCrowdAgent* agent = crowd->getAgent(i);
        // A target turns valid only after the crowd has planned a route to it, so this plays the
        // part of the pathPending check in CrowdOurs.
        if (agent->targetState == DT_CROWDAGENT_TARGET_VALID &&
            flatDistance(agent->npos, agent->targetPos) < kArrived) {
          next[static_cast<std::size_t>(i)] = (next[static_cast<std::size_t>(i)] + 1) % kPoints;
          ++arrivals;
          request(i, a.points[next[static_cast<std::size_t>(i)]]);
        }
      }
      owed += kFrame;
      // The crowd advances in whole intervals of fixed length, and the remainder carries over to
      // later frames, so its rate does not depend on the frame rate.
      while (owed >= interval) {
        crowd->update(static_cast<float>(interval), nullptr);
        owed -= interval;
      }
    }
  }
  state.counters["arrivals_per_game_s"] =
      static_cast<double>(arrivals) / static_cast<double>(state.iterations());
  // The query and filter pointers belong to the crowd and end with it; the mesh belongs to the
  // arena and stays.
  dtFreeCrowd(crowd);
}

}  // namespace

BENCHMARK(CrowdOurs)->Name("Crowd/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(CrowdRaw)->Name("Crowd/raw")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
