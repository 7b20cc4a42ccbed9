// World::step over 10,000 ticking components against a plain loop of virtual
// calls: over compact heap objects (what the memory layout costs) and over the
// very same components (what the pass itself costs); and handle access
// against a raw pointer.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/world.h"

namespace {

using zorn::engine::Component;
using zorn::engine::Ref;
using zorn::engine::Routine;
using zorn::engine::World;

constexpr int kComponents = 10000;

struct Ticker : Component {
  float value = 0.0f;
  void update() override { value += 1.0f; }
};
// Never visited by the update pass: its class does not override update.
struct Idle : Component {
  float value = 0.0f;
};

struct RawTicker {
  virtual ~RawTicker() = default;
  virtual void update() { value += 1.0f; }
  float value = 0.0f;
};

void worldStep(benchmark::State& state, int idleEvery) {
  World world;
  for (int i = 0; i < kComponents; ++i) {
    auto object = world.createObject("object");
    if (idleEvery > 0 && i % idleEvery != 0) {
      object->addComponent<Idle>();
    } else {
      object->addComponent<Ticker>();
    }
  }
  world.step(1.0 / 60.0);
  for (auto _ : state) world.step(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * kComponents);
}

void rawLoop(benchmark::State& state, int tickEvery) {
  std::vector<std::unique_ptr<RawTicker>> tickers;
  for (int i = 0; i < kComponents / tickEvery; ++i)
    tickers.push_back(std::make_unique<RawTicker>());
  for (auto _ : state) {
    for (auto& ticker : tickers) ticker->update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kComponents);
}

void stepAllTicking(benchmark::State& state) {
  worldStep(state, 0);
}
void rawAllTicking(benchmark::State& state) {
  rawLoop(state, 1);
}
// One in ten overrides update: the pass should cost about a tenth.
void stepTenthTicking(benchmark::State& state) {
  worldStep(state, 10);
}
void rawTenthTicking(benchmark::State& state) {
  rawLoop(state, 10);
}

// The same components called straight from a vector: what the pass itself adds.
void sameObjectsLoop(benchmark::State& state) {
  World world;
  std::vector<Component*> components;
  for (int i = 0; i < kComponents; ++i)
    components.push_back(world.createObject("object")->addComponent<Ticker>().get());
  for (auto _ : state) {
    for (Component* component : components) component->update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kComponents);
}

Routine everyFrame(Ticker& ticker) {
  for (;;) {
    co_await zorn::engine::wait::nextFrame();
    ticker.value += 1.0f;
  }
}

// 10,000 routines resumed once a frame against as many callbacks called in a loop.
void routinesStep(benchmark::State& state) {
  World world;
  Ref<Ticker> ticker = world.createObject("ticker")->addComponent<Ticker>();
  for (int i = 0; i < kComponents; ++i) ticker->startRoutine(everyFrame(*ticker));
  world.step(1.0 / 60.0);
  for (auto _ : state) world.step(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * kComponents);
}

void callbacksLoop(benchmark::State& state) {
  float value = 0.0f;
  std::vector<std::function<void()>> callbacks;
  for (int i = 0; i < kComponents; ++i) callbacks.emplace_back([&value] { value += 1.0f; });
  for (auto _ : state) {
    for (auto& callback : callbacks) callback();
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations() * kComponents);
}

void refGet(benchmark::State& state) {
  World world;
  std::vector<Ref<Ticker>> refs;
  for (int i = 0; i < kComponents; ++i)
    refs.push_back(world.createObject("object")->addComponent<Ticker>());
  for (auto _ : state) {
    for (const Ref<Ticker>& ref : refs)
      if (Ticker* ticker = ref.get()) ticker->value += 1.0f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kComponents);
}

void pointerGet(benchmark::State& state) {
  World world;
  std::vector<Ticker*> pointers;
  for (int i = 0; i < kComponents; ++i)
    pointers.push_back(world.createObject("object")->addComponent<Ticker>().get());
  for (auto _ : state) {
    for (Ticker* ticker : pointers)
      if (ticker != nullptr) ticker->value += 1.0f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kComponents);
}

}  // namespace

BENCHMARK(stepAllTicking)->Name("WorldStep10k/ours");
BENCHMARK(rawAllTicking)->Name("WorldStep10k/raw");
BENCHMARK(stepAllTicking)->Name("WorldStep10kSameObjects/ours");
BENCHMARK(sameObjectsLoop)->Name("WorldStep10kSameObjects/raw");
BENCHMARK(stepTenthTicking)->Name("WorldStep10kTenthTicking/ours");
BENCHMARK(rawTenthTicking)->Name("WorldStep10kTenthTicking/raw");
BENCHMARK(routinesStep)->Name("Routines10k/ours");
BENCHMARK(callbacksLoop)->Name("Routines10k/raw");
BENCHMARK(refGet)->Name("HandleGet10k/ours");
BENCHMARK(pointerGet)->Name("HandleGet10k/raw");

BENCHMARK_MAIN();
