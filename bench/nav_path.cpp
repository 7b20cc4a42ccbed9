// 1,000 path queries across the arena through NavMesh::findPath against the
// same Detour calls made directly (snap both ends, findPath, findStraightPath).

#include "platform/engine/resources.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_navigation.h"
#include "platform/nav/nav_detail.h"
#include "platform/nav/nav_mesh.h"

#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

namespace {

using zorn::nav::NavMesh;
using zorn::nav::Vector3;

constexpr int kQueries = 1000;

struct Arena {
  std::unique_ptr<NavMesh> mesh;
  std::vector<std::pair<Vector3, Vector3>> queries;
};

// One set of queries serves both benchmarks, and the fixed seed repeats the same draws on each
// run.
const Arena& arena() {
  static const Arena loaded = [] {
    Arena a;
    const auto map =
        zorn::map::loadMap(zorn::engine::Resources::defaultRoot() / "maps" / "arena.json");
    a.mesh = std::move(NavMesh::build(zorn::map::navigationGeometry(*map.map), {}).mesh);
    std::mt19937 random(42);
    std::uniform_real_distribution<float> coordinate(-38.0f, 38.0f);
    // A pair is kept only if both ends landed on the mesh; otherwise both are drawn afresh, so all
    // 1,000 queries start and end on it.
    while (a.queries.size() < kQueries) {
      const auto from =
          a.mesh->samplePosition({coordinate(random), 0.0f, coordinate(random)}, 2.0f);
      const auto to = a.mesh->samplePosition({coordinate(random), 0.0f, coordinate(random)}, 2.0f);
      if (from && to) a.queries.emplace_back(*from, *to);
    }
    return a;
  }();
  return loaded;
}

void FindPathOurs(benchmark::State& state) {
  const Arena& a = arena();
  // Declared outside the loop so that constructing it is not timed.
  zorn::nav::NavPath path;
  for (auto _ : state) {
    for (const auto& [from, to] : a.queries) {
      a.mesh->findPath(from, to, path);
      benchmark::DoNotOptimize(path.corners.data());
    }
  }
  // Counts single queries rather than passes over the list, so the reported rate is paths per
  // second.
  state.SetItemsProcessed(state.iterations() * kQueries);
}

void FindPathRaw(benchmark::State& state) {
  const Arena& a = arena();
  // Detour's searches are const but work in the query's own node pool, so one query object must
  // not serve two threads at once.
  const dtNavMeshQuery& query = *a.mesh->detail().query;
  dtQueryFilter filter;
  // Accepts a polygon with at least one of the 16 flag bits set; one whose flags are all zero is
  // still rejected.
  filter.setIncludeFlags(0xffff);
  const float extents[3] = {2.0f, 4.0f, 2.0f};
  std::vector<dtPolyRef> polys(zorn::nav::kMaxPathPolygons);
  // Three floats per corner. Both buffers are allocated before timing starts, and the same limit
  // is passed to Detour below so it cannot write past their ends.
  std::vector<float> straight(zorn::nav::kMaxPathPolygons * 3);
  for (auto _ : state) {
    for (const auto& [from, to] : a.queries) {
      dtPolyRef startRef = 0, endRef = 0;
      float start[3], end[3];
      // findPath needs a polygon and a point for each end, so both are snapped first, as far as 2
      // m sideways and 4 m up or down.
      query.findNearestPoly(&from.x, extents, &filter, &startRef, start);
      query.findNearestPoly(&to.x, extents, &filter, &endRef, end);
      int polyCount = 0;
      query.findPath(startRef, endRef, start, end, &filter, polys.data(), &polyCount,
                     zorn::nav::kMaxPathPolygons);
      int cornerCount = 0;
      // Pulls the polygon corridor into corner points. If the corridor stops short of the goal,
      // Detour clamps the end to its last polygon. The two nulls skip the per-corner flags and
      // polygon references, which are not used here.
      query.findStraightPath(start, end, polys.data(), polyCount, straight.data(), nullptr, nullptr,
                             &cornerCount, zorn::nav::kMaxPathPolygons);
      benchmark::DoNotOptimize(straight.data());
      benchmark::DoNotOptimize(cornerCount);
    }
  }
  state.SetItemsProcessed(state.iterations() * kQueries);
}

}  // namespace

BENCHMARK(FindPathOurs)->Name("FindPath/ours");
BENCHMARK(FindPathRaw)->Name("FindPath/raw");

// The arena is built before either benchmark runs, so neither pays for it.
int main(int argc, char** argv) {
  arena();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
