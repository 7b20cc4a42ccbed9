#pragma once

// The one scene object that forwards the engine's frame, physics-step and late
// calls to every registered ks_ManagedBehaviour, plus a slow tick at a fixed
// interval. Put it first in a scene's builder: components that awake before it
// exists find no dispatcher and stay unticked.
//
// Within a pass components are visited in registration order; the list and its
// count are read afresh at each step, so a callback may add (reached in the
// same pass) or remove components while a pass runs. Removing an entry that
// was already visited in the running pass does not make the pass skip the
// entry after it. A tick that throws ends that pass for the frame.
//
// A disabled component is kept out of the regular and slow lists (not tested
// at each visit); it keeps its place in registration order and is put back
// there when enabled again.

#include <cstdint>
#include <utility>
#include <vector>

#include "game/core/ks_ManagedBehaviour.h"
#include "platform/engine/component.h"
#include "platform/engine/world.h"

namespace zorn::game {

class ks_UpdateManager : public engine::Component {
 public:
  // Entries are live components: a component takes itself out of its
  // dispatcher's lists when it is freed, whatever its hooks did, so the passes
  // never meet a dead entry (the engine keeps its own tick lists the same way).
  using List = std::vector<ks_ManagedBehaviour*>;

  ks_UpdateManager() = default;
  // A copy keeps the authored interval, never the lists or the run state.
  ks_UpdateManager(const ks_UpdateManager& other) noexcept
      : engine::Component(other), SlowUpdateTime(other.SlowUpdateTime) {}

  // [Units: s] Interval of the slow update.
  float SlowUpdateTime = 0.5f;
  // Each count always equals its list's length.
  int regularUpdateArrayCount = 0;
  int fixedUpdateArrayCount = 0;
  int lateUpdateArrayCount = 0;
  int slowUpdateArrayCount = 0;
  // The lists change only through the operations below (read them freely).
  List regularArray;
  List fixedArray;
  List lateArray;
  List slowArray;
  // Set at the dispatcher's start (its first frame); nothing is dispatched before.
  bool Initializate = false;
  // [Units: s of game time] Time of the last slow pass; before the first,
  // the time the dispatcher came into its scene.
  float lastSlowCall = 0.0f;
  // Length of the list last extended.
  int size = 0;

  // The dispatcher of the current world (cached per world), or none.
  static engine::Ref<ks_UpdateManager> instance();
  static engine::Ref<ks_UpdateManager> instance(engine::World& world);
  // Do nothing when the component's world has no dispatcher.
  static void AddItem(ks_ManagedBehaviour* behaviour);
  static void RemoveSpecificItem(ks_ManagedBehaviour* behaviour);
  // Takes the component out of every list, then destroys its whole object.
  static void RemoveSpecificItemAndDestroyIt(ks_ManagedBehaviour* behaviour);

  // Appends the component to the list of each tick operation its class overrides.
  void AddItemToArray(ks_ManagedBehaviour* behaviour);
  void RemoveSpecificItemFromArray(ks_ManagedBehaviour* behaviour);
  // Its enabled flag changed: out of or back into the regular and slow lists.
  void EnabledFlagChanged(ks_ManagedBehaviour* behaviour);
  // Out of every list and record, for a component being freed.
  void Forget(ks_ManagedBehaviour* behaviour);
  // Runs the slow pass when it is due (at most once a call, no catch-up).
  void SlowUpdate();

  void awake() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;
  void lateUpdate() override;
  void onDestroy() override;

 private:
  enum PassList { kRegular = 0, kFixed = 1, kSlow = 2, kLate = 3 };
  // Appends and returns the new length.
  static int ExtendAndAddItemToArray(List& original, ks_ManagedBehaviour* itemToAdd);

  template <class Tick>
  void runPass(PassList pass, const List& list, const int& count, Tick tick);
  void removeFrom(List& list, int& count, PassList pass, const ks_ManagedBehaviour* behaviour);
  // Puts the entry at its registration place; a place at or before the entry
  // being visited steps the running pass on by one.
  void insertInOrder(List& list, int& count, PassList pass, ks_ManagedBehaviour* behaviour);
  bool visitedThisPass(PassList pass, const ks_ManagedBehaviour* behaviour) const;

  // Index of the entry whose tick is running in each list's pass; -1 when none.
  int passIndex_[4] = {-1, -1, -1, -1};
  int passShift_[4] = {0, 0, 0, 0};
  // Bumped by every change to any list.
  std::uint32_t listVersion_ = 0;
  // Entries taken out of a running pass after it visited them: one that
  // rejoins the list in the same pass is not ticked twice in it.
  std::vector<const ks_ManagedBehaviour*> visitedAndRemoved_[4];
  std::uint64_t nextRegistrationOrder_ = 0;
  // Listed components that tick slowly, enabled or not.
  int slowListed_ = 0;
};

}  // namespace zorn::game
