// Scenes and templates of a World.

#include <exception>
#include <unordered_map>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::engine {
namespace {

// Maps handles into a source tree onto the matching parts of its copy.
class CloneRemap final : public detail::RefRemap {
 public:
  explicit CloneRemap(const ObjectTable& table) : table_(&table) {}

  // Both the object and its components are entered under their instanceId, with the slot of the
  // copy as target.
  void add(const Object& source, std::uint32_t index, std::uint32_t generation) {
    const std::uint64_t id = source.instanceId();
    targets_[id] = {index, generation};
  }
  void apply(const ObjectTable*& table, std::uint32_t& index,
             std::uint32_t& generation) const override {
    if (table != table_) return;
    // Must pack the parts the same way as instanceId, or no lookup succeeds. Generation 2 and
    // index 5 give 2 * 4294967296 + 5 = 8589934597.
    const std::uint64_t id = (static_cast<std::uint64_t>(generation) << 32) | index;
    auto found = targets_.find(id);
    // A handle to something outside the cloned tree has no entry and is left as it is, so the copy
    // goes on sharing that target with its original.
    if (found == targets_.end()) return;
    index = found->second.first;
    generation = found->second.second;
  }

 private:
  const ObjectTable* table_;
  std::unordered_map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> targets_;
};

// Makes a remap the active one for the lifetime of the scope. The previous one is put back even
// when a copy throws, and nested scopes unwind in order, so no pointer to a finished remap stays
// behind.
class RemapScope {
 public:
  explicit RemapScope(const detail::RefRemap& remap) : previous_(detail::RefRemap::active()) {
    detail::RefRemap::active() = &remap;
  }
  ~RemapScope() { detail::RefRemap::active() = previous_; }
  RemapScope(const RemapScope&) = delete;
  RemapScope& operator=(const RemapScope&) = delete;

 private:
  const detail::RefRemap* previous_;
};

}  // namespace

// --- Scenes ---

void World::registerScene(std::string name, SceneBuilder builder) {
  scenes_[std::move(name)] = std::move(builder);
}

bool World::hasScene(std::string_view name) const {
  return scenes_.find(name) != scenes_.end();
}

bool World::loadScene(std::string_view name) {
  if (!hasScene(name)) {
    Log::error("Scene not found: {}", name);
    return false;
  }
  // A step may be iterating over objects that the switch would destroy, so the load waits for
  // advanceSceneLoads. True then means accepted, not yet loaded.
  if (inStep_) {
    pendingSceneLoads_.emplace_back(name);
  } else {
    Scope scope(*this);
    activateScene(std::string(name));
    compact();
  }
  return true;
}

std::shared_ptr<SceneLoad> World::loadSceneAsync(std::string_view name) {
  if (!hasScene(name)) {
    Log::error("Scene not found: {}", name);
    return nullptr;
  }
  auto load = std::make_shared<SceneLoad>();
  load->sceneName_ = std::string(name);
  sceneLoads_.push_back(load);
  return load;
}

Subscription World::onSceneLoaded(std::function<void(const std::string&)> callback) {
  const std::uint64_t id = sceneCallbacks_->nextId++;
  sceneCallbacks_->entries.emplace_back(id, std::move(callback));
  // The subscription holds a weak pointer, so it may outlive the World: once the callback list is
  // gone, unsubscribing does nothing.
  std::weak_ptr<SceneCallbacks> weak = sceneCallbacks_;
  return Subscription([weak, id] {
    if (auto callbacks = weak.lock()) {
      std::erase_if(callbacks->entries, [id](const auto& entry) { return entry.first == id; });
    }
  });
}

void World::advanceSceneLoads() {
  std::vector<std::string> pending;
  // Swapped out so that a load requested during an activation goes into a fresh list and does not
  // disturb this loop.
  pending.swap(pendingSceneLoads_);
  for (const std::string& name : pending) activateScene(name);
  // One asynchronous load at a time, in the order asked for.
  if (sceneLoads_.empty()) return;
  std::shared_ptr<SceneLoad> load = sceneLoads_.front();
  if (load->framesLoaded_ < options_.sceneLoadFrames) {
    load->framesLoaded_ += 1;
    // Loading fills the first 0.9 and activation the rest. With sceneLoadFrames at 4, progress
    // goes 0.225, 0.45, 0.675, 0.9, and holds there while allowSceneActivation_ is false. A frame
    // count of 0 skips this block, and with it the division.
    load->progress_ = 0.9f * static_cast<float>(load->framesLoaded_) /
                      static_cast<float>(options_.sceneLoadFrames);
  }
  if (load->framesLoaded_ < options_.sceneLoadFrames || !load->allowSceneActivation_) return;
  // Removed before activation, so hooks and callbacks that ask for further loads see a queue
  // without this one. The local shared_ptr keeps the load alive until it is reported done.
  sceneLoads_.erase(sceneLoads_.begin());
  activateScene(load->sceneName_);
  load->progress_ = 1.0f;
  load->done_ = true;
  if (load->completed_) load->completed_();
}

void World::unloadActiveScene() {
  // Hooks of dying objects may make new ones; those go too.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    GameObject* object = objects_[i].get();
    // Skips emptied slots, dormant objects such as templates, and children, which go with their
    // root. Destruction only empties slots, so the index stays valid, and objects appended
    // meanwhile are reached because the size is read on each turn.
    if (object == nullptr || !object->live_ || object->transform_.parent_ != nullptr) continue;
    if (object->scene_ == activeScene_) destroyObjectNow(*object);
  }
}

// Order matters: the old scene goes while activeScene_ still names it, then the number rises and
// the builder runs with creation set to dormant. Only after the whole scene stands are its roots
// woken, so an awake hook can find objects built after its own.
void World::activateScene(const std::string& name) {
  auto found = scenes_.find(name);
  if (found == scenes_.end()) return;
  // A copy, because the builder or a hook may register a scene under the same name and replace the
  // stored function while it runs.
  const SceneBuilder builder = found->second;
  unloadActiveScene();
  activeScene_ += 1;
  activeSceneName_ = name;
  creationScene_ = activeScene_;
  creationLive_ = false;
  try {
    // A builder that throws is logged, and what it had made so far is still brought to life below.
    builder(*this);
  } catch (const std::exception& error) {
    Log::error("Scene '{}' failed to build: {}", name, error.what());
  } catch (...) {
    Log::error("Scene '{}' failed to build", name);
  }
  creationLive_ = true;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    GameObject* object = objects_[i].get();
    // Objects created by hooks during this loop are live already, since creationLive_ is true
    // again, and are passed over.
    if (object == nullptr || object->live_ || object->scene_ != activeScene_) continue;
    if (object->transform_.parent_ == nullptr) makeLive(*object);
  }
  // Callbacks may subscribe or unsubscribe while they run, which changes the shared list. The copy
  // keeps the loop valid, though one removed during the loop is still called this time.
  const std::vector<std::pair<std::uint64_t, std::function<void(const std::string&)>>> callbacks =
      sceneCallbacks_->entries;
  for (const auto& entry : callbacks) {
    try {
      entry.second(name);
    } catch (const std::exception& error) {
      Log::error("Scene loaded callback for '{}' failed: {}", name, error.what());
    }
  }
}

// --- Templates ---

Ref<GameObject> World::createTemplate(std::string name) {
  auto found = templates_.find(name);
  if (found != templates_.end()) {
    Log::warning("Template replaced: {}", name);
    if (GameObject* old = found->second.root.get()) destroyObjectNow(*old);
    templates_.erase(found);
  }
  // The root is dormant, so components put on it are registered but get no awake, and
  // unloadActiveScene passes it by. Templates therefore outlive scene changes.
  GameObject& root = makeObject(name, nullptr, kTemplateScene, false);
  templates_[std::move(name)] = TemplateEntry{root.ref(), {}};
  return root.ref();
}

void World::registerTemplate(std::string name, TemplateFactory factory) {
  auto found = templates_.find(name);
  if (found != templates_.end()) {
    Log::warning("Template replaced: {}", name);
    if (GameObject* old = found->second.root.get()) destroyObjectNow(*old);
    templates_.erase(found);
  }
  templates_[std::move(name)] = TemplateEntry{{}, std::move(factory)};
}

bool World::hasTemplate(std::string_view name) const {
  return templates_.find(name) != templates_.end();
}

// Gives an empty handle for an unknown name and also for a template backed by a factory, which has
// no standing root.
Ref<GameObject> World::templateRoot(std::string_view name) const {
  auto found = templates_.find(name);
  return found == templates_.end() ? Ref<GameObject>{} : found->second.root;
}

Ref<GameObject> World::instantiate(std::string_view templateName) {
  auto found = templates_.find(templateName);
  if (found == templates_.end()) {
    Log::error("Template not found: {}", templateName);
    return {};
  }
  Scope scope(*this);
  const TemplateEntry& entry = found->second;
  if (entry.factory) {
    // A factory fills a new dormant root on each call, whereas a template with a root is cloned.
    // If the factory throws a standard exception, the partly built object is still placed and
    // returned.
    GameObject& root = makeObject(found->first, nullptr, kTemplateScene, false);
    const TemplateFactory factory = entry.factory;
    try {
      factory(root);
    } catch (const std::exception& error) {
      Log::error("Template '{}' failed to build: {}", found->first, error.what());
    }
    return placeInstance(root, {}, nullptr, nullptr);
  }
  GameObject* source = entry.root.get();
  if (source == nullptr) {
    Log::error("Template is gone: {}", templateName);
    return {};
  }
  return instantiate(source->ref());
}

Ref<GameObject> World::instantiate(std::string_view templateName, const Vector3& position,
                                   const Quaternion& rotation, Ref<GameObject> parent,
                                   const PrepareInstance& prepare) {
  Ref<GameObject> made;
  {
    // Built unplaced, placed before anything wakes up.
    const bool live = creationLive_;
    // Forces the inner call to leave the instance dormant. Otherwise awake would run at the
    // unplaced position, before the parent and prepare had been applied.
    creationLive_ = false;
    made = instantiate(templateName);
    creationLive_ = live;
  }
  if (!made) return {};
  return placeInstance(*made, parent, &position, &rotation, prepare);
}

Ref<GameObject> World::instantiate(Ref<GameObject> original) {
  GameObject* source = original.get();
  if (source == nullptr) return {};
  if (source->world_ != this) {
    Log::error("instantiate '{}': the original belongs to another world", source->name_);
    return {};
  }
  Scope scope(*this);
  return placeInstance(cloneTree(*source), {}, nullptr, nullptr);
}

Ref<GameObject> World::instantiate(Ref<GameObject> original, const Vector3& position,
                                   const Quaternion& rotation, Ref<GameObject> parent,
                                   const PrepareInstance& prepare) {
  GameObject* source = original.get();
  if (source == nullptr) return {};
  if (source->world_ != this) {
    Log::error("instantiate '{}': the original belongs to another world", source->name_);
    return {};
  }
  Scope scope(*this);
  return placeInstance(cloneTree(*source), parent, &position, &rotation, prepare);
}

Ref<GameObject> World::placeInstance(GameObject& root, Ref<GameObject> parent,
                                     const Vector3* position, const Quaternion* rotation,
                                     const PrepareInstance& prepare) {
  GameObject* parentObject = parent.get();
  if (parentObject != nullptr && parentObject->world_ != this) parentObject = nullptr;
  if (parentObject != nullptr) {
    // Parent first, then position and rotation: they are set after attaching so that they are
    // resolved under the new parent.
    root.transform_.detach();
    root.transform_.attach(&parentObject->transform_);
  }
  if (position != nullptr) root.transform_.setPosition(*position);
  if (rotation != nullptr) root.transform_.setRotation(*rotation);
  if (root.live_) return root.ref();
  if (parentObject == nullptr) root.scene_ = creationScene_;
  // Prepare runs on a placed but dormant instance, so values it sets are there when awake reads
  // them. A standard exception is logged and the instance goes on regardless.
  if (prepare) {
    try {
      prepare(root);
    } catch (const std::exception& error) {
      Log::error("Preparing '{}' failed: {}", root.name_, error.what());
    }
  }
  // Liveness comes from the parent if there is one: an instance put below a dormant template stays
  // asleep even while creationLive_ is true.
  const bool live = parentObject != nullptr ? parentObject->live_ : creationLive_;
  if (live) makeLive(root);
  return root.ref();
}

// Works in three passes: copy the objects, reserve a slot for each component, then copy the
// components. By the last pass remap knows the target of each handle into the tree, so two
// components that refer to each other come out referring to each other's copies. The result is
// dormant; placeInstance wakes it.
GameObject& World::cloneTree(GameObject& source) {
  CloneRemap remap(table_);
  std::vector<std::pair<GameObject*, GameObject*>> pairs;
  // Objects first, so handles to any of them can be remapped while copying.
  auto cloneObject = [&](auto& self, GameObject& from, GameObject* into) -> GameObject& {
    GameObject& made = makeObject(from.name_, into, kTemplateScene, false);
    made.tag_ = from.tag_;
    made.layer_ = from.layer_;
    made.activeSelf_ = from.activeSelf_;
    made.transform_.localPosition_ = from.transform_.localPosition_;
    made.transform_.localRotation_ = from.transform_.localRotation_;
    made.transform_.localScale_ = from.transform_.localScale_;
    made.transform_.touched();
    remap.add(from, made.index_, made.generation_);
    pairs.emplace_back(&from, &made);
    const std::vector<Transform*> children = from.transform_.children_;
    for (Transform* child : children) self(self, *child->owner_, &made);
    return made;
  };
  GameObject& root = cloneObject(cloneObject, source, nullptr);
  // The copy stands where the original stands in the world.
  root.transform_.localPosition_ = source.transform_.position();
  root.transform_.localRotation_ = source.transform_.rotation();
  root.transform_.localScale_ = source.transform_.lossyScale();
  root.transform_.touched();

  // Then component slots, reserved before any component is copied.
  struct Reserved {
    Component* from;
    GameObject* into;
    std::uint32_t index;
  };
  std::vector<Reserved> reserved;
  for (auto& [from, into] : pairs) {
    for (const auto& component : from->components_) {
      if (component->destroyed_) continue;
      // Allocated with a null pointer to fix index and generation early. registerComponent fills
      // the slot once the copy exists.
      const std::uint32_t index = table_.allocate(nullptr);
      remap.add(*component, index, table_.generation(index));
      reserved.push_back({component.get(), into, index});
    }
  }
  for (const Reserved& slot : reserved) {
    const ComponentType& type = *slot.from->type_;
    std::unique_ptr<Component> copy;
    if (type.copy == nullptr) {
      Log::error("Component {} of '{}' cannot be copied; the copy goes without it", type.name,
                 slot.from->gameObject_->name_);
    } else {
      try {
        // The remap is active only while the copy is made; handles copied elsewhere keep their
        // targets.
        RemapScope scope(remap);
        copy = type.copy(*slot.from);
      } catch (const std::exception& error) {
        Log::error("Copying {} of '{}' failed: {}", type.name, slot.from->gameObject_->name_,
                   error.what());
      }
    }
    if (!copy) {
      // Without a copy the reserved slot has no owner, so it is given back here.
      table_.release(slot.index);
      continue;
    }
    copy->table_ = &table_;
    copy->index_ = slot.index;
    copy->generation_ = table_.generation(slot.index);
    slot.into->attach(std::move(copy), type);
  }
  return root;
}

}  // namespace zorn::engine
