#include "game/core/ks_UpdateManager.h"

#include <algorithm>
#include <cstddef>
#include <typeinfo>
#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace zorn::game {
namespace {

// The per-world stand-in for the dispatcher's static cache.
struct UpdateManagerCache {
  engine::Ref<ks_UpdateManager> cached;
};

}  // namespace

engine::Ref<ks_UpdateManager> ks_UpdateManager::instance() {
  engine::World* world = engine::World::current();
  if (world == nullptr) return {};
  return instance(*world);
}

engine::Ref<ks_UpdateManager> ks_UpdateManager::instance(engine::World& world) {
  UpdateManagerCache& cache = world.local<UpdateManagerCache>();
  if (!cache.cached) cache.cached = world.findObjectOfType<ks_UpdateManager>();
  return cache.cached;
}

void ks_UpdateManager::AddItem(ks_ManagedBehaviour* behaviour) {
  if (behaviour == nullptr) return;
  if (ks_UpdateManager* manager = instance(behaviour->world()).get())
    manager->AddItemToArray(behaviour);
}

void ks_UpdateManager::RemoveSpecificItem(ks_ManagedBehaviour* behaviour) {
  if (behaviour == nullptr) return;
  if (ks_UpdateManager* manager = instance(behaviour->world()).get())
    manager->RemoveSpecificItemFromArray(behaviour);
}

void ks_UpdateManager::RemoveSpecificItemAndDestroyIt(ks_ManagedBehaviour* behaviour) {
  if (behaviour == nullptr) return;
  engine::World& world = behaviour->world();
  if (ks_UpdateManager* manager = instance(world).get())
    manager->RemoveSpecificItemFromArray(behaviour);
  world.destroy(behaviour->gameObject().ref());
}

void ks_UpdateManager::AddItemToArray(ks_ManagedBehaviour* behaviour) {
  const ks_TickLists lists = behaviour->TickLists();
  if (lists.forClass == nullptr || *lists.forClass != typeid(*behaviour)) {
    // Its own overrides are invisible: it ticks as its nearest ks_Managed base does.
    engine::Log::error(
        "{} derives from a ticked class without ks_Managed<{}>; its own tick overrides are not "
        "dispatched",
        engine::demangledTypeName(typeid(*behaviour)),
        engine::demangledTypeName(typeid(*behaviour)));
  }
  // Listed by one dispatcher at a time: two would tick it twice a frame.
  ks_UpdateManager* previous = behaviour->registeredWith_.get();
  if (previous != nullptr && previous != this) previous->RemoveSpecificItemFromArray(behaviour);
  // Pass numbers are this dispatcher's own.
  if (previous != this)
    std::fill(std::begin(behaviour->tickedInPass_), std::end(behaviour->tickedInPass_), 0);
  behaviour->registeredWith_ = this;
  ++listVersion_;
  if (lists.regular)
    size = regularUpdateArrayCount = ExtendAndAddItemToArray(regularArray, behaviour);
  if (lists.fixed) size = fixedUpdateArrayCount = ExtendAndAddItemToArray(fixedArray, behaviour);
  if (lists.slow) size = slowUpdateArrayCount = ExtendAndAddItemToArray(slowArray, behaviour);
  if (lists.late) size = lateUpdateArrayCount = ExtendAndAddItemToArray(lateArray, behaviour);
}

void ks_UpdateManager::RemoveSpecificItemFromArray(ks_ManagedBehaviour* behaviour) {
  const auto remove = [this, behaviour](List& list, int& count, PassList pass) {
    if (!CheckIfArrayContainsItem(list, behaviour)) return;
    const auto found =
        std::find_if(list.begin(), list.end(),
                     [behaviour](const ks_ManagedBehaviour* entry) { return entry == behaviour; });
    // An entry at or before the one being visited moves the rest down by one;
    // the pass steps back as many places once the visited call returns.
    if (found - list.begin() <= passIndex_[pass]) {
      passIndex_[pass] -= 1;
      passShift_[pass] += 1;
    }
    ShrinkAndRemoveItemToArray(list, behaviour);
    count = static_cast<int>(list.size());
    ++listVersion_;
  };
  remove(regularArray, regularUpdateArrayCount, kRegular);
  remove(fixedArray, fixedUpdateArrayCount, kFixed);
  remove(slowArray, slowUpdateArrayCount, kSlow);
  remove(lateArray, lateUpdateArrayCount, kLate);
}

int ks_UpdateManager::ExtendAndAddItemToArray(List& original, ks_ManagedBehaviour* itemToAdd) {
  original.emplace_back(itemToAdd);
  return static_cast<int>(original.size());
}

bool ks_UpdateManager::CheckIfArrayContainsItem(const List& arrayToCheck,
                                                const ks_ManagedBehaviour* objectToCheckFor) {
  return std::any_of(
      arrayToCheck.begin(), arrayToCheck.end(),
      [objectToCheckFor](const ks_ManagedBehaviour* entry) { return entry == objectToCheckFor; });
}

void ks_UpdateManager::ShrinkAndRemoveItemToArray(List& original,
                                                  const ks_ManagedBehaviour* itemToRemove) {
  auto found = std::find_if(
      original.begin(), original.end(),
      [itemToRemove](const ks_ManagedBehaviour* entry) { return entry == itemToRemove; });
  if (found != original.end()) original.erase(found);
}

// The slow interval counts from the dispatcher's coming into its scene, not
// from the start of the game: one of a scene loaded late waits its interval
// like any other.
void ks_UpdateManager::awake() {
  lastSlowCall = world().time().time();
}

void ks_UpdateManager::start() {
  Initializate = true;
}

// A list's data and count stay in registers while no tick changes any list;
// a change (seen through listVersion_) reloads them and steps back past
// removed entries.
template <class Tick>
void ks_UpdateManager::runPass(PassList pass, const List& list, const int& count, bool onlyEnabled,
                               Tick tick) {
  passIndex_[pass] = -1;
  passShift_[pass] = 0;
  const std::uint64_t passNumber = ++passCount_[pass];
  std::uint32_t seen = listVersion_;
  ks_ManagedBehaviour* const* entries = list.data();
  int length = count;
  for (int i = 0; i < length; ++i) {
    ks_ManagedBehaviour* behaviour = entries[i];
    if (onlyEnabled && !behaviour->enabled()) continue;
    if (std::exchange(behaviour->tickedInPass_[pass], passNumber) == passNumber) continue;
    passIndex_[pass] = i;
    tick(behaviour);
    if (listVersion_ != seen) [[unlikely]] {
      seen = listVersion_;
      entries = list.data();
      length = count;
      i -= std::exchange(passShift_[pass], 0);
    }
  }
  passIndex_[pass] = -1;
}

void ks_UpdateManager::SlowUpdate() {
  if (slowUpdateArrayCount == 0) return;
  const float now = world().time().time();
  if (!engine::detail::timeReached(now, static_cast<double>(lastSlowCall) + SlowUpdateTime)) return;
  lastSlowCall = now;
  runPass(kSlow, slowArray, slowUpdateArrayCount, true,
          [](ks_ManagedBehaviour* behaviour) { behaviour->OnSlowUpdate(); });
}

void ks_UpdateManager::update() {
  if (!Initializate) return;
  SlowUpdate();
  runPass(kRegular, regularArray, regularUpdateArrayCount, true,
          [](ks_ManagedBehaviour* behaviour) { behaviour->OnUpdate(); });
}

// The physics-step and late passes do not look at the enabled state.
void ks_UpdateManager::fixedUpdate() {
  if (!Initializate) return;
  runPass(kFixed, fixedArray, fixedUpdateArrayCount, false,
          [](ks_ManagedBehaviour* behaviour) { behaviour->OnFixedUpdate(); });
}

void ks_UpdateManager::lateUpdate() {
  if (!Initializate) return;
  runPass(kLate, lateArray, lateUpdateArrayCount, false,
          [](ks_ManagedBehaviour* behaviour) { behaviour->OnLateUpdate(); });
}

// The counts go to zero with the lists, so a pass that still runs reads nothing.
void ks_UpdateManager::onDestroy() {
  regularArray.clear();
  fixedArray.clear();
  slowArray.clear();
  lateArray.clear();
  regularUpdateArrayCount = 0;
  fixedUpdateArrayCount = 0;
  slowUpdateArrayCount = 0;
  lateUpdateArrayCount = 0;
  ++listVersion_;
}

}  // namespace zorn::game
