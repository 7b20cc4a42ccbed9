// Scene objects and the component lifecycle of a World.

#include <algorithm>
#include <exception>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::engine {
namespace {

// Takes objects and components from creation through activation, start and ticking to destruction.
// A registered component gets a table slot and a place in its tick lists; activateComponent wakes
// and enables it and queues its start, and runTickList passes over it until runStarts has run that
// start. Destroy requests are queued, and processDestroys later runs the hooks and frees the
// targets. Freed entries in objects_ and ticks_ become null instead of being erased, so loops that
// walk these lists by index keep their place until compact closes the holes. collectTree lists
// parents before children, and destroyObjectNow reads that list backwards to free children first.
void collectTree(GameObject& root, std::vector<GameObject*>& out) {
  out.push_back(&root);
  for (Transform* child : root.transform().children()) collectTree(child->gameObject(), out);
}

}  // namespace

// Callers set their state flag (awoken_, activeEnabled_, started_) before calling, so a hook that
// throws counts as run and is not tried again.
void World::callHook(Component& component, void (Component::*hook)(), const char* hookName) {
  try {
    (component.*hook)();
  } catch (...) {
    reportHookFailure(component, hookName);
  }
}

// A throwing hook is logged and the frame goes on with the next component.
void World::reportHookFailure(const Component& component, const char* hookName) {
  try {
    // Rethrows the exception being handled to learn its type, so this may only be called from
    // inside a catch block; with no exception in flight a bare throw ends the process.
    throw;
  } catch (const std::exception& error) {
    Log::error("{} of {} on '{}' failed: {}", hookName, component.type_->name,
               component.gameObject_->name_, error.what());
  } catch (...) {
    Log::error("{} of {} on '{}' failed", hookName, component.type_->name,
               component.gameObject_->name_);
  }
}

GameObject& World::makeObject(std::string name, GameObject* parent, int scene, bool live) {
  std::unique_ptr<GameObject> made(new GameObject(*this, std::move(name)));
  GameObject& object = *made;
  object.table_ = &table_;
  object.index_ = table_.allocate(&object);
  object.generation_ = table_.generation(object.index_);
  object.live_ = live;
  object.scene_ = scene;
  if (parent != nullptr) object.transform_.attach(&parent->transform_);
  // An object that is not live is never active, whatever its own flag says. That is what keeps
  // hooks away from the components of such a tree until makeLive runs.
  object.activeInHierarchy_ =
      live && object.activeSelf_ && (parent == nullptr || parent->activeInHierarchy_);
  // The position is remembered so that destroyObjectNow can clear the slot without a search;
  // compact rewrites it when entries move.
  object.listIndex_ = objects_.size();
  objects_.push_back(std::move(made));
  return object;
}

Ref<GameObject> World::createObject(std::string name, Ref<GameObject> parent) {
  GameObject* parentObject = parent.get();
  if (parentObject != nullptr && parentObject->world_ != this) {
    Log::error("createObject '{}': the parent belongs to another world", name);
    parentObject = nullptr;
  }
  // A child takes scene and liveness from its parent, not from the world's creation settings, so a
  // child added to a tree that is not live gets no hooks either. A parent from another world was
  // dropped above, and the object becomes a root.
  if (parentObject != nullptr)
    return makeObject(std::move(name), parentObject, parentObject->scene_, parentObject->live_)
        .ref();
  return makeObject(std::move(name), nullptr, creationScene_, creationLive_).ref();
}

void World::registerComponent(GameObject& object, Component& component) {
  if (component.table_ == nullptr) {
    component.table_ = &table_;
    component.index_ = table_.allocate(&component);
    component.generation_ = table_.generation(component.index_);
  } else {
    // A component that already holds a table slot keeps its index and generation; only the slot's
    // pointer is set.
    table_.set(component.index_, &component);
  }
  const ComponentType& type = *component.type_;
  const bool lists[3] = {type.hasUpdate, type.hasFixedUpdate, type.hasLateUpdate};
  for (std::size_t list = 0; list < 3; ++list) {
    if (!lists[list]) continue;
    component.tickIndex_[list] = static_cast<std::uint32_t>(ticks_[list].size());
    ticks_[list].push_back(&component);
  }
  // Runs awake and onEnable within this call. On an inactive object nothing happens yet:
  // refreshActive activates the component when the object becomes active.
  if (object.activeInHierarchy_) activateComponent(component);
}

// Awake runs once in a component's life, even when it is disabled; onEnable runs at each switch to
// active and enabled; start is only queued here. Calling this again for a component already in
// that state does nothing.
void World::activateComponent(Component& component) {
  if (component.destroyed_) return;
  GameObject& object = *component.gameObject_;
  if (object.dying_) return;
  if (!component.awoken_) {
    component.awoken_ = true;
    callHook(component, &Component::awake, "awake");
    // Awake may have switched the object off or destroyed this component, and then onEnable must
    // not follow.
    if (!object.activeInHierarchy_ || component.destroyed_) return;
  }
  // Awake may also have disabled and enabled its own component. The nested call then ran onEnable
  // already, and activeEnabled_ stops a second one here.
  if (component.enabled_ && !component.activeEnabled_) {
    component.activeEnabled_ = true;
    callHook(component, &Component::onEnable, "onEnable");
    if (!component.started_) queueStart(component);
  }
}

void World::deactivateComponent(Component& component) {
  if (!component.activeEnabled_) return;
  // Cleared before the hook, so an onDisable that switches its own object or component off again
  // returns at the check above.
  component.activeEnabled_ = false;
  callHook(component, &Component::onDisable, "onDisable");
  // The count is read after the hook, so routines started by onDisable are stopped too. Pending
  // invokes survive disabling; only retireComponent cancels them all.
  if (component.routineCount_ > 0) stopRoutinesOf(component);
}

void World::setComponentEnabled(Component& component, bool enabled) {
  if (component.enabled_ == enabled) return;
  component.enabled_ = enabled;
  // A destroyed component keeps the new flag value but gets no further hooks.
  if (component.destroyed_) return;
  component.enabledFlagChanged();
  if (enabled) {
    if (component.gameObject_->activeInHierarchy_) activateComponent(component);
  } else {
    deactivateComponent(component);
  }
}

void World::queueStart(Component& component) {
  // One entry is enough however often the component is switched off and on before its start runs.
  if (component.startQueued_) return;
  component.startQueued_ = true;
  pendingStarts_.emplace_back(&component);
}

void World::runStarts() {
  while (!pendingStarts_.empty()) {
    std::vector<Ref<Component>> batch;
    // Start hooks may queue more starts. Swapping the list out keeps this iteration valid, and the
    // outer loop runs the newcomers before returning.
    batch.swap(pendingStarts_);
    for (const Ref<Component>& ref : batch) {
      Component* component = ref.get();
      if (component == nullptr) continue;
      // Cleared before the test below: a component that is disabled now is skipped, and must be
      // able to queue again when it is next enabled.
      component->startQueued_ = false;
      if (component->started_ || !component->activeEnabled_) continue;
      component->started_ = true;
      callHook(*component, &Component::start, "start");
    }
  }
}

template <class Hook>
void World::runTickList(TickList list, const char* hookName, Hook hook) {
  std::vector<Component*>& ticks = ticks_[list];
  // Size read afresh: components added in a pass are skipped until started.
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    Component* component = ticks[i];
    // Null marks a component released since the last compact. The two flags hold back components
    // whose start has not run and those switched off earlier in this same pass.
    if (component == nullptr || !component->started_ || !component->activeEnabled_) continue;
    try {
      hook(*component);
    } catch (...) {
      reportHookFailure(*component, hookName);
    }
  }
}

void World::runTicks(TickList list) {
  switch (list) {
    case kUpdate:
      runTickList(list, "update", [](Component& component) { component.update(); });
      break;
    case kFixed:
      runTickList(list, "fixedUpdate", [](Component& component) { component.fixedUpdate(); });
      break;
    case kLate:
      runTickList(list, "lateUpdate", [](Component& component) { component.lateUpdate(); });
      break;
  }
}

void World::refreshActive(GameObject& object) {
  const Transform* parent = object.transform_.parent_;
  const bool active = object.live_ && !object.dying_ && object.activeSelf_ &&
                      (parent == nullptr || parent->owner_->activeInHierarchy_);
  // Children depend on this object only through activeInHierarchy_, so when it does not change the
  // whole subtree can be skipped.
  if (active == object.activeInHierarchy_) return;
  object.activeInHierarchy_ = active;
  // Hooks may add components, so the size is read each time. One added while the object is active
  // was already activated by registerComponent, and activating it again has no effect.
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    if (object.activeInHierarchy_ != active) return;  // a hook flipped it back
    Component& component = *object.components_[i];
    if (active) {
      activateComponent(component);
    } else {
      deactivateComponent(component);
    }
  }
  // Copied because hooks of the children may attach or detach siblings while the loop runs.
  const std::vector<Transform*> children = object.transform_.children_;
  for (Transform* child : children) refreshActive(*child->owner_);
}

void World::makeLive(GameObject& root) {
  std::vector<GameObject*> tree;
  collectTree(root, tree);
  // The whole tree is marked before any hook runs, so an awake at the root that searches with
  // inactive objects included already finds its descendants.
  for (GameObject* object : tree) object->live_ = true;
  refreshActive(root);
}

void World::destroy(Ref<GameObject> object, float delay) {
  GameObject* target = object.get();
  if (target == nullptr || tearingDown_) return;
  if (target->world_ != this) {
    Log::error("destroy '{}': the object belongs to another world", target->name_);
    return;
  }
  // The due time is in game time: a delay of 2.5 asked for at 10 falls due at 12.5. destroyQueued_
  // stays unset, so an undelayed destroy can still come first, and the waiting entry then finds
  // its handle empty.
  if (delay > 0.0f) {
    delayedDestroys_.push_back({object, {}, time_.time_ + delay});
    return;
  }
  if (target->destroyQueued_) return;
  target->destroyQueued_ = true;
  destroyObjects_.push_back(object);
}

void World::destroy(Ref<Component> component, float delay) {
  Component* target = component.get();
  if (target == nullptr || tearingDown_) return;
  if (&target->world() != this) {
    Log::error("destroy {}: the component belongs to another world", target->type_->name);
    return;
  }
  if (delay > 0.0f) {
    delayedDestroys_.push_back({{}, component, time_.time_ + delay});
    return;
  }
  if (target->destroyQueued_) return;
  target->destroyQueued_ = true;
  destroyComponents_.push_back(component);
}

void World::destroyImmediate(Ref<GameObject> object) {
  GameObject* target = object.get();
  if (target == nullptr || target->world_ != this) return;
  Scope scope(*this);
  destroyObjectNow(*target);
  // Inside a step a loop further up may be walking these lists by index, so the holes are left for
  // a later compact.
  if (!inStep_) compact();
}

void World::dontDestroyOnLoad(Ref<GameObject> object) {
  GameObject* target = object.get();
  if (target == nullptr || !target->live_) return;
  // Only the root's scene number changes; objects below it keep the number they had.
  target->transform_.root().owner_->scene_ = kKeptScene;
}

void World::processDestroys() {
  for (std::size_t i = 0; i < delayedDestroys_.size();) {
    if (detail::timeReached(time_.time_, delayedDestroys_[i].due)) {
      DelayedDestroy due = std::move(delayedDestroys_[i]);
      // The next entry slides into position i, so i is not advanced.
      delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
      // With no delay this lands in the queues emptied below, so a due object goes within this
      // same call.
      if (due.object) destroy(due.object);
      if (due.component) destroy(due.component);
    } else {
      ++i;
    }
  }
  // Hooks may queue further destroys; the loop goes on until both queues are empty. Handles are
  // resolved one by one, since an earlier entry may have taken a later one with it, such as a
  // parent and its child.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    std::vector<Ref<Component>> components;
    components.swap(destroyComponents_);
    for (const Ref<Component>& ref : components)
      if (Component* component = ref.get()) destroyComponentNow(*component);
    std::vector<Ref<GameObject>> objects;
    objects.swap(destroyObjects_);
    for (const Ref<GameObject>& ref : objects)
      if (GameObject* object = ref.get()) destroyObjectNow(*object);
  }
}

void World::retireComponent(Component& component) {
  // Set before onDestroy, so that the hook can neither reactivate the component nor find it
  // through the world's searches.
  component.destroyed_ = true;
  // A component that was never awoken gets no onDestroy. Routines and invokes are dropped after
  // the hook, which catches those it started.
  if (component.awoken_) callHook(component, &Component::onDestroy, "onDestroy");
  if (component.routineCount_ > 0) stopRoutinesOf(component);
  if (component.invokeCount_ > 0) cancelInvokes(component, {}, true);
}

void World::releaseComponent(Component& component) {
  const ComponentType& type = *component.type_;
  const bool lists[3] = {type.hasUpdate, type.hasFixedUpdate, type.hasLateUpdate};
  for (std::size_t list = 0; list < 3; ++list) {
    if (!lists[list]) continue;
    // Nulled, not erased: erasing would shift the stored tickIndex_ of later components and upset
    // a running tick loop.
    ticks_[list][component.tickIndex_[list]] = nullptr;
    tickHoles_[list] = true;
  }
  table_.release(component.index_);
}

void World::destroyObjectNow(GameObject& root) {
  // Hooks first for the whole tree; repeat while hooks add components or children.
  std::vector<GameObject*> tree;
  bool changed = true;
  while (changed) {
    changed = false;
    tree.clear();
    collectTree(root, tree);
    for (GameObject* object : tree) {
      object->destroyQueued_ = true;
      // From here activateComponent refuses the whole tree, so a component added by a hook is
      // never awoken and leaves without onDestroy.
      object->dying_ = true;
    }
    // Each onDisable of the tree runs before the first onDestroy, and while these hooks run the
    // objects still count as active.
    for (GameObject* object : tree) {
      for (std::size_t i = 0; i < object->components_.size(); ++i)
        deactivateComponent(*object->components_[i]);
    }
    for (GameObject* object : tree) object->activeInHierarchy_ = false;
    for (GameObject* object : tree) {
      for (std::size_t i = 0; i < object->components_.size(); ++i) {
        Component& component = *object->components_[i];
        if (component.destroyed_) continue;
        // One more pass follows any that retired something. Normally the second finds nothing new
        // and ends the loop; if an onDestroy added a child with a component, the second retires it
        // and a third confirms. The last tree collected is thus the full set to free.
        changed = true;
        retireComponent(component);
      }
    }
  }
  // Unlinks the tree from a surviving parent before its memory goes.
  root.transform_.detach();
  for (auto at = tree.rbegin(); at != tree.rend(); ++at) {
    GameObject* object = *at;
    for (const auto& component : object->components_) releaseComponent(*component);
    table_.release(object->index_);
    objects_[object->listIndex_].reset();
    objectHoles_ = true;
  }
}

void World::destroyComponentNow(Component& component) {
  if (component.destroyed_) return;
  deactivateComponent(component);
  retireComponent(component);
  releaseComponent(component);
  GameObject& object = *component.gameObject_;
  auto& owned = object.components_;
  auto found = std::find_if(owned.begin(), owned.end(),
                            [&component](const auto& held) { return held.get() == &component; });
  // Erasing frees the component, so this comes after the hooks and the release, and nothing below
  // may touch it.
  if (found != owned.end()) owned.erase(found);
  ++object.componentsVersion_;
}

void World::compact() {
  if (objectHoles_) {
    // Order is kept, so ticks and searches still follow creation order. With A, null, C, the entry
    // C moves from 2 to 1 and its stored index follows. Must not run while a loop is walking these
    // lists.
    std::erase(objects_, nullptr);
    for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->listIndex_ = i;
    objectHoles_ = false;
  }
  for (std::size_t list = 0; list < 3; ++list) {
    if (!tickHoles_[list]) continue;
    std::erase(ticks_[list], nullptr);
    for (std::size_t i = 0; i < ticks_[list].size(); ++i)
      ticks_[list][i]->tickIndex_[list] = static_cast<std::uint32_t>(i);
    tickHoles_[list] = false;
  }
}

}  // namespace zorn::engine
