// One bot decision on the arena (a slow tick and a frame tick of one agent
// whose target moves among 64 points, so the distance bands, covers,
// patrols, the line of fire and replanning all come up, then one step of the
// crowd, which plans the path the decision asked for) against one raw Detour
// path query on the same mesh (snap both ends, findPath, findStraightPath).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "game/bots/ks_AICoverPoint.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/config/AnimatorContent.h"
#include "game/core/ks_UpdateManager.h"
#include "platform/anim/animator.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_scene.h"
#include "platform/nav/nav_detail.h"
#include "platform/nav/nav_mesh_agent.h"

namespace {

using zorn::engine::GameObject;
using zorn::engine::Ref;
using zorn::engine::Vector3;
namespace game = zorn::game;
namespace nav = zorn::nav;

constexpr int kTargets = 64;

// The scene that both benchmarks share. Members are destroyed in reverse order, so the scope ends
// before the world it was made on.
struct Arena {
  std::unique_ptr<zorn::engine::World> world;
  std::unique_ptr<zorn::engine::World::Scope> scope;
  Ref<game::ks_AIShooterAgent> agent;
  Ref<GameObject> target;
  std::vector<Vector3> points;
};

Arena& arena() {
  static Arena a = [] {
    Arena built;
    built.world = std::make_unique<zorn::engine::World>();
    zorn::engine::World& world = *built.world;
    built.scope = std::make_unique<zorn::engine::World::Scope>(world);
    auto loaded =
        zorn::map::loadMap(zorn::engine::Resources::defaultRoot() / "maps" / "arena.json");
    zorn::map::MapSceneOptions options;
    game::AddBotMapHooks(options);
    {
      zorn::engine::LogCapture quiet;  // map objects no hook builds are plain markers
      zorn::map::registerMapScene(
          world, std::make_shared<const zorn::map::MapData>(std::move(*loaded.map)), options);
      world.createObject("UpdateManager")->addComponent<game::ks_UpdateManager>();
      world.loadScene("arena");
      world.step(1.0 / 60.0);
    }
    Ref<GameObject> registry = world.createObject("AIManager");
    registry->addComponent<game::ks_AICovertPointManager>();
    const nav::NavMeshSystem& navigation = nav::NavMeshSystem::of(world);
    std::mt19937 random(42);
    std::uniform_real_distribution<float> coordinate(-38.0f, 38.0f);
    while (built.points.size() < kTargets)
      if (auto p = navigation.samplePosition({coordinate(random), 0.0f, coordinate(random)}, 2.0f))
        built.points.push_back(*p);
    Ref<GameObject> bot = world.createObject("BOT Bench");
    bot->transform().setPosition(built.points[0]);
    bot->addComponent<nav::NavMeshAgent>();
    bot->addComponent<zorn::anim::Animator>()->setController(
        game::WorldAnimatorController(game::kBotAnimator));
    built.agent = bot->addComponent<game::ks_AIShooterAgent>();
    built.target = world.createObject("Enemy");
    built.agent->Target = built.target;
    built.agent->PlayersInRoom = {built.target};
    world.step(1.0 / 60.0);
    return built;
  }();
  return a;
}

void BotDecisionOurs(benchmark::State& state) {
  Arena& a = arena();
  nav::NavAgents& crowd = *nav::NavMeshSystem::of(*a.world).agents();
  const float crowdStep = static_cast<float>(1.0 / nav::NavMeshSystem::kCrowdRate);
  std::size_t next = 0;
  for (auto _ : state) {
    a.target->transform().setPosition(a.points[next]);
    next = (next + 1) % a.points.size();
    a.agent->Target = a.target;
    a.agent->OnSlowUpdate();
    a.agent->OnUpdate();
    // The path search happens here, not in the decision.
    crowd.step(crowdStep);
    benchmark::DoNotOptimize(a.agent->AgentState);
  }
}

// The baseline. The start is the bot's position when this benchmark begins and stays fixed while
// the end goes round the same points; the buffers are allocated outside the timed loop.
void BotDecisionRaw(benchmark::State& state) {
  Arena& a = arena();
  const nav::NavMesh& mesh = *nav::NavMeshSystem::of(*a.world).mesh();
  const dtNavMeshQuery& query = *mesh.detail().query;
  dtQueryFilter filter;
  // Accepts a polygon with at least one of the 16 flag bits set; one whose flags are 0 is still
  // refused.
  filter.setIncludeFlags(0xffff);
  // Half sizes of the search box: a point at height 0 can snap to polygons between -4 and 4 in
  // height and up to 2 away along x and z.
  const float extents[3] = {2.0f, 4.0f, 2.0f};
  std::vector<dtPolyRef> polys(nav::kMaxPathPolygons);
  // Three floats for each corner, so this holds as many corners as the limit passed to
  // findStraightPath.
  std::vector<float> straight(nav::kMaxPathPolygons * 3);
  const Vector3 from = a.agent->transform().position();
  std::size_t next = 0;
  for (auto _ : state) {
    const Vector3& to = a.points[next];
    next = (next + 1) % a.points.size();
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    // Detour reads three floats from this address, so x, y and z must lie next to each other in
    // Vector3.
    query.findNearestPoly(&from.x, extents, &filter, &startRef, start);
    query.findNearestPoly(&to.x, extents, &filter, &endRef, end);
    // If an end found no polygon its reference is 0; findPath then leaves this count at 0 and
    // findStraightPath yields no corners.
    int polyCount = 0;
    query.findPath(startRef, endRef, start, end, &filter, polys.data(), &polyCount,
                   nav::kMaxPathPolygons);
    int cornerCount = 0;
    // The two null arguments are the optional corner flags and polygon references, which nothing
    // here reads.
    query.findStraightPath(start, end, polys.data(), polyCount, straight.data(), nullptr, nullptr,
                           &cornerCount, nav::kMaxPathPolygons);
    benchmark::DoNotOptimize(straight.data());
    benchmark::DoNotOptimize(cornerCount);
  }
}

}  // namespace

BENCHMARK(BotDecisionOurs)->Name("BotDecision/ours");
BENCHMARK(BotDecisionRaw)->Name("BotDecision/raw");

// The arena is built before either benchmark runs, so neither pays for it.
int main(int argc, char** argv) {
  arena();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
