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
  // Searched once and then kept; a later call searches again if none was found or the kept
  // dispatcher is gone.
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
  // Destroys the whole object, not just the component, whether or not a dispatcher was found.
  world.destroy(behaviour->gameObject().ref());
}

void ks_UpdateManager::AddItemToArray(ks_ManagedBehaviour* behaviour) {
  const DispatcherLists lists = behaviour->TickLists();
  if (lists.forClass == nullptr || *lists.forClass != typeid(*behaviour)) {
    // Its own overrides are invisible: it ticks as its nearest Managed base does.
    engine::Log::error(
        "{} derives from a ticked class without Managed<{}>; its own tick overrides are not "
        "dispatched",
        engine::demangledTypeName(typeid(*behaviour)),
        engine::demangledTypeName(typeid(*behaviour)));
  }
  // Listed by one dispatcher at a time, and once: two entries would tick it
  // twice a frame.
  if (ks_UpdateManager* previous = behaviour->registeredWith_.get())
    previous->RemoveSpecificItemFromArray(behaviour);
  behaviour->registeredWith_ = this;
  behaviour->registrationOrder_ = ++nextRegistrationOrder_;
  behaviour->listedIn_ = lists;
  if (lists.slow) ++slowListed_;
  ++listVersion_;
  const bool enabled = behaviour->enabled();
  if (lists.regular && enabled)
    size = regularUpdateArrayCount = ExtendAndAddItemToArray(regularArray, behaviour);
  if (lists.fixed) size = fixedUpdateArrayCount = ExtendAndAddItemToArray(fixedArray, behaviour);
  if (lists.slow && enabled)
    size = slowUpdateArrayCount = ExtendAndAddItemToArray(slowArray, behaviour);
  if (lists.late) size = lateUpdateArrayCount = ExtendAndAddItemToArray(lateArray, behaviour);
}

void ks_UpdateManager::removeFrom(List& list, int& count, PassList pass,
                                  const ks_ManagedBehaviour* behaviour) {
  const auto found = std::find(list.begin(), list.end(), behaviour);
  if (found == list.end()) return;
  // An entry at or before the one being visited moves the rest down by one;
  // the pass steps back as many places once the visited call returns.
  if (found - list.begin() <= passIndex_[pass]) {
    passIndex_[pass] -= 1;
    passShift_[pass] += 1;
    visitedAndRemoved_[pass].push_back(behaviour);
  }
  list.erase(found);
  count = static_cast<int>(list.size());
  ++listVersion_;
}

void ks_UpdateManager::insertInOrder(List& list, int& count, PassList pass,
                                     ks_ManagedBehaviour* behaviour) {
  const auto place = std::lower_bound(list.begin(), list.end(), behaviour->registrationOrder_,
                                      [](const ks_ManagedBehaviour* entry, std::uint64_t order) {
                                        return entry->registrationOrder_ < order;
                                      });
  if (place != list.end() && *place == behaviour) return;
  if (place - list.begin() <= passIndex_[pass]) {
    passIndex_[pass] += 1;
    passShift_[pass] -= 1;
  }
  list.insert(place, behaviour);
  count = static_cast<int>(list.size());
  ++listVersion_;
}

void ks_UpdateManager::RemoveSpecificItemFromArray(ks_ManagedBehaviour* behaviour) {
  if (std::exchange(behaviour->listedIn_, {}).slow) --slowListed_;
  removeFrom(regularArray, regularUpdateArrayCount, kRegular, behaviour);
  removeFrom(fixedArray, fixedUpdateArrayCount, kFixed, behaviour);
  removeFrom(slowArray, slowUpdateArrayCount, kSlow, behaviour);
  removeFrom(lateArray, lateUpdateArrayCount, kLate, behaviour);
}

void ks_UpdateManager::EnabledFlagChanged(ks_ManagedBehaviour* behaviour) {
  const DispatcherLists& lists = behaviour->listedIn_;
  if (behaviour->enabled()) {
    if (lists.regular) insertInOrder(regularArray, regularUpdateArrayCount, kRegular, behaviour);
    if (lists.slow) insertInOrder(slowArray, slowUpdateArrayCount, kSlow, behaviour);
  } else {
    removeFrom(regularArray, regularUpdateArrayCount, kRegular, behaviour);
    removeFrom(slowArray, slowUpdateArrayCount, kSlow, behaviour);
  }
}

// A new component may be made at a freed one's address within the same pass.
void ks_UpdateManager::Forget(ks_ManagedBehaviour* behaviour) {
  RemoveSpecificItemFromArray(behaviour);
  for (auto& visited : visitedAndRemoved_) std::erase(visited, behaviour);
}

bool ks_UpdateManager::visitedThisPass(PassList pass, const ks_ManagedBehaviour* behaviour) const {
  const auto& visited = visitedAndRemoved_[pass];
  return std::find(visited.begin(), visited.end(), behaviour) != visited.end();
}

int ks_UpdateManager::ExtendAndAddItemToArray(List& original, ks_ManagedBehaviour* itemToAdd) {
  // Appends without looking for a duplicate; the component's isRegister flag keeps awake and
  // onEnable from entering it twice.
  original.emplace_back(itemToAdd);
  return static_cast<int>(original.size());
}

// The slow interval counts from the dispatcher's coming into its scene, not
// from the start of the game: one of a scene loaded late waits its interval
// like any other.
void ks_UpdateManager::awake() {
  lastSlowCall = world().time().time();
}

void ks_UpdateManager::start() {
  // Components can register before this point; they wait in the lists until it is set.
  Initializate = true;
}

// A list's data and count stay in registers while no tick changes any list;
// a change (seen through listVersion_) reloads them, steps back past removed
// entries and from then on skips entries this pass already ticked.
template <class Tick>
void ks_UpdateManager::runPass(PassList pass, const List& list, const int& count, Tick tick) {
  passIndex_[pass] = -1;
  passShift_[pass] = 0;
  visitedAndRemoved_[pass].clear();
  const std::uint32_t atStart = listVersion_;
  std::uint32_t seen = atStart;
  ks_ManagedBehaviour* const* entries = list.data();
  int length = count;
  for (int i = 0; i < length; ++i) {
    ks_ManagedBehaviour* behaviour = entries[i];
    if (seen != atStart && visitedThisPass(pass, behaviour)) [[unlikely]]
      continue;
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
  visitedAndRemoved_[pass].clear();
}

void ks_UpdateManager::SlowUpdate() {
  // Disabled members count: their interval runs on while they wait.
  if (slowListed_ == 0) return;
  const float now = world().time().time();
  if (!engine::detail::timeReached(now, static_cast<double>(lastSlowCall) + SlowUpdateTime)) return;
  lastSlowCall = now;
  runPass(kSlow, slowArray, slowUpdateArrayCount,
          [](ks_ManagedBehaviour* behaviour) { behaviour->OnSlowUpdate(); });
}

void ks_UpdateManager::update() {
  if (!Initializate) return;
  SlowUpdate();
  runPass(kRegular, regularArray, regularUpdateArrayCount,
          [](ks_ManagedBehaviour* behaviour) { behaviour->OnUpdate(); });
}

// The physics-step and late passes do not look at the enabled state.
void ks_UpdateManager::fixedUpdate() {
  if (!Initializate) return;
  runPass(kFixed, fixedArray, fixedUpdateArrayCount,
          [](ks_ManagedBehaviour* behaviour) { behaviour->OnFixedUpdate(); });
}

void ks_UpdateManager::lateUpdate() {
  if (!Initializate) return;
  runPass(kLate, lateArray, lateUpdateArrayCount,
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
  slowListed_ = 0;
  ++listVersion_;
}

}  // namespace zorn::game
