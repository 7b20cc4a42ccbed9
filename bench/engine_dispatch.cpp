// One pass of the update dispatcher over 10,000 ticked components, against a
// bare loop of virtual calls over the same components. Allocations made while
// ticking are counted through a replaced global operator new.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/core/ks_UpdateManager.h"
#include "platform/engine/world.h"

namespace {

std::uint64_t allocationCount = 0;

// Out of line, so the compiler never pairs a new expression with free().
[[gnu::noinline]] void release(void* memory) noexcept {
  std::free(memory);
}

}  // namespace

void* operator new(std::size_t size) {
  ++allocationCount;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  ++allocationCount;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  release(memory);
}
void operator delete[](void* memory) noexcept {
  release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  release(memory);
}

namespace zorn::game {
namespace {

constexpr int kComponents = 10000;

class Ticker : public Managed<Ticker> {
 public:
  void OnUpdate() override { ++ticks; }
  std::uint64_t ticks = 0;
};

// A started dispatcher and kComponents tickers, one per object.
struct Scene {
  Scene() : scope(world) {
    world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    tickers.reserve(kComponents);
    for (int i = 0; i < kComponents; ++i)
      tickers.push_back(world.createObject("t")->addComponent<Ticker>().get());
    world.step(0.02);
    manager = ks_UpdateManager::instance().get();
  }
  engine::World world;
  engine::World::Scope scope;
  std::vector<ks_ManagedBehaviour*> tickers;
  ks_UpdateManager* manager = nullptr;
};

void reportAllocations(benchmark::State& state, std::uint64_t before) {
  state.counters["allocs_per_tick"] = benchmark::Counter(
      static_cast<double>(allocationCount - before), benchmark::Counter::kAvgIterations);
  state.counters["components"] = kComponents;
}

void Dispatch_ours(benchmark::State& state) {
  Scene scene;
  const std::uint64_t before = allocationCount;
  for (auto _ : state) {
    scene.manager->update();
    benchmark::ClobberMemory();
  }
  reportAllocations(state, before);
}

void Dispatch_raw(benchmark::State& state) {
  Scene scene;
  const std::uint64_t before = allocationCount;
  for (auto _ : state) {
    for (ks_ManagedBehaviour* ticker : scene.tickers) ticker->OnUpdate();
    benchmark::ClobberMemory();
  }
  reportAllocations(state, before);
}

BENCHMARK(Dispatch_ours)->Name("Dispatch/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(Dispatch_raw)->Name("Dispatch/raw")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zorn::game

BENCHMARK_MAIN();
