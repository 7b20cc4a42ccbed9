#pragma once

// The scene singletons' static Instance: the first T of the world, found by
// type on first use and kept per world. The kept Ref reads none once its
// object is gone, so the next lookup searches again.
//
//   Ref<ks_RoundTime> ks_RoundTime::Instance() { return SceneInstance<ks_RoundTime>::Get(); }
//   void ks_RoundTime::onDestroy() { SceneInstance<ks_RoundTime>::Release(*this); }
//
// WorldStatics<S>(who) is the per-world state of a class whose static calls
// need the current world; outside one it throws, naming `who`.

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/object.h"
#include "platform/engine/world.h"

namespace zorn::game {

// Whether the lookup also finds a T on an inactive object.
enum class SceneSearch { IncludeInactive, ActiveOnly };

template <class T, SceneSearch Search = SceneSearch::IncludeInactive>
class SceneInstance {
 public:
  // The current world's T; none outside a world or when the scene has none.
  static engine::Ref<T> Get() {
    engine::World* world = engine::World::current();
    if (world == nullptr) return {};
    return Get(*world);
  }
  static engine::Ref<T> Get(engine::World& world) {
    engine::Ref<T>& kept = Slot(world);
    if (!kept) kept = world.findObjectOfType<T>(Search == SceneSearch::IncludeInactive);
    return kept;
  }
  // The kept instance itself, for a T that sets it when it wakes.
  static engine::Ref<T>& Slot(engine::World& world) { return world.local<Kept>().instance; }
  // Takes the place when it is free: the first T to wake stays the instance.
  static void Claim(T& instance) {
    engine::Ref<T>& kept = Slot(instance.world());
    if (!kept) kept = engine::Ref<T>(&instance);
  }
  // Gives the place up when `instance` holds it.
  static void Release(T& instance) {
    engine::Ref<T>& kept = Slot(instance.world());
    if (kept.get() == &instance) kept = {};
  }

 private:
  struct Kept {
    engine::Ref<T> instance;
  };
};

// The current world, for static calls that cannot go on without one; `who`
// names the caller in the error.
inline engine::World& CurrentWorld(std::string_view who) {
  engine::World* world = engine::World::current();
  if (world == nullptr) throw std::logic_error(std::string(who) + " used outside a world");
  return *world;
}

// The current world's S (made on first use).
template <class S>
S& WorldStatics(std::string_view who) {
  return CurrentWorld(who).local<S>();
}

}  // namespace zorn::game
