#pragma once

// One World is one client's game: its scene objects, time, scheduler, scenes,
// templates, systems and per-world state. Several worlds may run side by side
// in one process; each is stepped by its owner with World::step(frameSeconds).
//
// Order of one frame:
//   starts of new components; systems' frameStart;
//   fixed steps (0..n): fixedUpdate of components, systems' afterFixedStep,
//     fixed-step routines;
//   update; due invokes, then routines; lateUpdate; end-of-frame routines;
//   systems' frameEnd; delayed and deferred destroys; scene activation.
// A component's start always runs before its first tick, even when it was
// added in the middle of a frame.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/clock.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/subscription.h"
#include "platform/engine/system.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/engine/transient.h"

namespace zorn::engine {

struct WorldOptions {
  // Name used in log lines ("client 3").
  std::string name = "world";
  // Wall clock for realtime waits and realtimeSinceStartup. When null the world
  // keeps its own fake clock that advances by each step's frame time.
  const Clock* clock = nullptr;
  // [Limit: > 0] [Units: s]
  float fixedDeltaTime = 0.02f;
  // [Limit: >= fixedDeltaTime] [Units: s]
  float maximumDeltaTime = 0.3333f;
  // Frames an asynchronous scene load spends loading before it may activate. [Limit: >= 1]
  int sceneLoadFrames = 3;
};

// Fills a new scene with its objects; runs with lifecycle held back, so every
// object of the scene is awoken together once the builder returns.
using SceneBuilder = std::function<void(World&)>;
// Fills the root of a fresh instance of a template (children, components, fields).
using TemplateFactory = std::function<void(GameObject& root)>;
using PrepareInstance = std::function<void(GameObject& root)>;

// An asynchronous scene load. Progress runs to 0.9 while loading, waits there
// until allowSceneActivation is true, then the scene replaces the active one at
// the end of that frame and progress becomes 1.
class SceneLoad {
 public:
  const std::string& sceneName() const { return sceneName_; }
  float progress() const { return progress_; }
  bool done() const { return done_; }
  bool allowSceneActivation() const { return allowSceneActivation_; }
  void setAllowSceneActivation(bool allow) { allowSceneActivation_ = allow; }
  // Called once, right after activation.
  void onCompleted(std::function<void()> callback) { completed_ = std::move(callback); }

 private:
  friend class World;
  std::string sceneName_;
  float progress_ = 0.0f;
  int framesLoaded_ = 0;
  bool allowSceneActivation_ = true;
  bool done_ = false;
  std::function<void()> completed_;
};

class World {
 public:
  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world being stepped or set up on this thread, or null.
  static World* current();
  // Makes a world current for the scope's life (tests, setup code).
  class Scope {
   public:
    explicit Scope(World& world);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    World* previous_;
  };

  const std::string& name() const { return options_.name; }

  // --- Main loop ---
  // Runs one frame of frameSeconds of wall time (game time: capped, then scaled).
  void step(double frameSeconds);
  // Runs one frame as long as the clock moved since the last one (for a world
  // on its own clock, that is a frame of length 0).
  void step();
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  const Clock& clock() const { return *clock_; }

  // --- Objects ---
  // A new object, active; a child of parent when given (and then in its scene).
  Ref<GameObject> createObject(std::string name = "GameObject", Ref<GameObject> parent = {});
  // Destroys at the end of the frame (or after delay seconds of game time):
  // onDisable and onDestroy run, handles go none, children go with the object.
  void destroy(Ref<GameObject> object, float delay = 0.0f);
  void destroy(Ref<Component> component, float delay = 0.0f);
  template <class T>
  requires(std::is_base_of_v<Component, T>) void destroy(Ref<T> component, float delay = 0.0f) {
    destroy(Ref<Component>(component), delay);
  }
  // Destroys now. Not for an object whose hooks are running.
  void destroyImmediate(Ref<GameObject> object);
  // Keeps a root object (or the root of this one) across scene loads.
  void dontDestroyOnLoad(Ref<GameObject> object);
  // Live objects, templates and objects of a scene being built excluded.
  std::size_t objectCount() const;

  // --- Finding ---
  // Objects of running scenes in creation order; active ones only unless asked.
  template <class T>
  Ref<T> findObjectOfType(bool includeInactive = false) const {
    for (const auto& object : objects_) {
      if (!object || !object->live_) continue;
      if (!includeInactive && !object->activeInHierarchy_) continue;
      for (const auto& component : object->components_) {
        if (component->destroyed_) continue;
        if (T* found = componentCast<T>(component.get())) return Ref<T>(found);
      }
    }
    return {};
  }
  template <class T>
  std::vector<Ref<T>> findObjectsOfType(bool includeInactive = false) const {
    std::vector<Ref<T>> found;
    for (const auto& object : objects_) {
      if (!object || !object->live_) continue;
      if (!includeInactive && !object->activeInHierarchy_) continue;
      for (const auto& component : object->components_) {
        if (component->destroyed_) continue;
        if (T* match = componentCast<T>(component.get())) found.emplace_back(match);
      }
    }
    return found;
  }
  // The first component that implements I, a plain interface rather than a
  // component class: scene parts found by what they offer. Null when none.
  template <class I>
  I* findInterface(bool includeInactive = false) const {
    for (const auto& object : objects_) {
      if (!object || !object->live_) continue;
      if (!includeInactive && !object->activeInHierarchy_) continue;
      for (const auto& component : object->components_) {
        if (component->destroyed_) continue;
        if (I* found = componentCast<I>(component.get())) return found;
      }
    }
    return nullptr;
  }
  // An active object by name, or by path from a root ("Match/Spawns/A").
  Ref<GameObject> find(std::string_view nameOrPath) const;
  Ref<GameObject> findWithTag(std::string_view tag) const;
  std::vector<Ref<GameObject>> findGameObjectsWithTag(std::string_view tag) const;

  // --- Templates ---
  // A template root kept out of every scene; build it like any object. Its
  // components get no hooks. Instances copy-construct every component.
  Ref<GameObject> createTemplate(std::string name);
  // A template whose instances are built by a function instead of copied.
  void registerTemplate(std::string name, TemplateFactory factory);
  bool hasTemplate(std::string_view name) const;
  // The stored root of a template made with createTemplate, else none.
  Ref<GameObject> templateRoot(std::string_view name) const;
  // A new live copy of the named template, or none (and a log line) when there is none.
  // `prepare`, when given, sees the placed copy before any of its hooks run
  // (network identity, spawn data).
  Ref<GameObject> instantiate(std::string_view templateName);
  Ref<GameObject> instantiate(std::string_view templateName, const Vector3& position,
                              const Quaternion& rotation, Ref<GameObject> parent = {},
                              const PrepareInstance& prepare = {});
  // A copy of any object tree: fields copied, identity fresh, handles that point
  // into the source tree point into the copy.
  Ref<GameObject> instantiate(Ref<GameObject> original);
  Ref<GameObject> instantiate(Ref<GameObject> original, const Vector3& position,
                              const Quaternion& rotation, Ref<GameObject> parent = {},
                              const PrepareInstance& prepare = {});

  // --- Scenes ---
  void registerScene(std::string name, SceneBuilder builder);
  bool hasScene(std::string_view name) const;
  // Replaces the active scene (objects kept by dontDestroyOnLoad stay). Outside
  // a step it happens at once; inside one, at the end of the frame. Returns
  // false (and logs) for an unknown scene.
  bool loadScene(std::string_view name);
  // Null (and a log line) for an unknown scene.
  std::shared_ptr<SceneLoad> loadSceneAsync(std::string_view name);
  const std::string& activeSceneName() const { return activeSceneName_; }
  // Called with the scene's name after each load, once its objects are awake.
  Subscription onSceneLoaded(std::function<void(const std::string&)> callback);

  // --- Systems ---
  template <class S>
  S& addSystem(std::unique_ptr<S> system) {
    S& added = *system;
    insertSystem(std::move(system));
    return added;
  }
  // Components ask for their system many times a frame: the answer per type
  // is kept until a system is added or the world ends.
  template <class S>
  S* system() const {
    // A handful of types: a scan of the type identities beats hashing their names.
    // Identities compared by address: a full comparison of two different
    // types compares their names.
    for (const auto& [type, cached] : systemCache_)
      if (type == &typeid(S)) return static_cast<S*>(cached);
    S* found = nullptr;
    for (const auto& held : systems_)
      if ((found = dynamic_cast<S*>(held.get())) != nullptr) break;
    systemCache_.emplace_back(&typeid(S), found);
    return found;
  }

  // --- Routines not tied to a component ---
  RoutineHandle startRoutine(Routine routine);
  void stopRoutine(RoutineHandle handle);
  std::size_t routineCount() const;

  // --- Per-world state, made on first use, destroyed with the world after
  // every object (in reverse order of making) ---
  template <class T>
  requires std::is_default_constructible_v<T> T& local() {
    if (T* existing = findLocal<T>()) return *existing;
    return setLocal(std::make_unique<T>());
  }
  template <class T>
  T& setLocal(std::unique_ptr<T> value) {
    T& installed = *value;
    auto holder = std::make_unique<LocalHolder<T>>();
    holder->value = std::move(value);
    installLocal(&typeid(T), std::move(holder));
    return installed;
  }
  template <class T>
  T* findLocal() const {
    auto found = localIndex_.find(&typeid(T));
    if (found == localIndex_.end()) return nullptr;
    return static_cast<LocalHolder<T>*>(locals_[found->second].get())->value.get();
  }

  // --- Application quit: asked for by the game, carried out by whoever steps the world ---
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // --- Layers: names of the 32 layers ("Default" is 0) ---
  void setLayerName(int layer, std::string name);
  const std::string& layerName(int layer) const;
  // -1 for a name no layer has.
  int layerFromName(std::string_view name) const;

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  friend struct WaitRequest;

  enum TickList { kUpdate = 0, kFixed = 1, kLate = 2 };
  static constexpr int kTemplateScene = -2;
  static constexpr int kKeptScene = -1;

  struct LocalBase {
    virtual ~LocalBase() = default;
  };
  template <class T>
  struct LocalHolder final : LocalBase {
    std::unique_ptr<T> value;
  };
  struct TemplateEntry {
    Ref<GameObject> root;
    TemplateFactory factory;
  };
  struct InvokeTask {
    Component* owner = nullptr;
    std::string name;
    double due = 0.0;
    double rate = 0.0;
    std::uint64_t armedPass = 0;
    std::function<void()> call;
    bool cancelled = false;
  };
  struct DelayedDestroy {
    Ref<GameObject> object;
    Ref<Component> component;
    double due = 0.0;
  };
  struct SceneCallbacks {
    std::uint64_t nextId = 1;
    std::vector<std::pair<std::uint64_t, std::function<void(const std::string&)>>> entries;
  };

  void insertSystem(std::unique_ptr<System> system);
  void installLocal(const std::type_info* type, std::unique_ptr<LocalBase> holder);

  // Objects and lifecycle (world_objects.cpp).
  GameObject& makeObject(std::string name, GameObject* parent, int scene, bool live);
  void registerComponent(GameObject& object, Component& component);
  void refreshActive(GameObject& object);
  void activateComponent(Component& component);
  void deactivateComponent(Component& component);
  void setComponentEnabled(Component& component, bool enabled);
  void makeLive(GameObject& root);
  void queueStart(Component& component);
  void runStarts();
  void runTicks(TickList list);
  template <class Hook>
  void runTickList(TickList list, const char* hookName, Hook hook);
  void processDestroys();
  void destroyObjectNow(GameObject& object);
  void destroyComponentNow(Component& component);
  void compact();
  void callHook(Component& component, void (Component::*hook)(), const char* hookName);
  static void reportHookFailure(const Component& component, const char* hookName);
  void retireComponent(Component& component);
  void releaseComponent(Component& component);

  // Scheduler (world_scheduler.cpp).
  RoutineHandle startRoutineFor(Component* owner, Routine routine);
  void stopRoutineFor(Component* owner, RoutineHandle handle);
  void stopRoutinesOf(Component& owner);
  void addInvoke(Component& owner, std::string name, double delay, double rate,
                 std::function<void()> call);
  void cancelInvokes(Component& owner, std::string_view name, bool all);
  bool hasInvoke(const Component& owner, std::string_view name, bool any) const;
  void runInvokes();
  enum class RoutinePass { Frame, FixedStep, EndOfFrame };
  void runRoutines(RoutinePass pass);
  void resume(detail::RoutineTask& task);
  static void retire(detail::RoutineTask& task);
  void compactRoutines();

  // Scenes and templates (world_scenes.cpp).
  void activateScene(const std::string& name);
  void unloadActiveScene();
  void advanceSceneLoads();
  // A copy of the tree, out of every scene and not yet live.
  GameObject& cloneTree(GameObject& source);
  Ref<GameObject> placeInstance(GameObject& root, Ref<GameObject> parent, const Vector3* position,
                                const Quaternion* rotation, const PrepareInstance& prepare = {});

  WorldOptions options_;
  std::unique_ptr<FakeClock> ownClock_;
  const Clock* clock_ = nullptr;
  double lastClockFrame_ = 0.0;
  Time time_;

  ObjectTable table_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  bool objectHoles_ = false;
  std::array<std::vector<Component*>, 3> ticks_;
  std::array<bool, 3> tickHoles_{false, false, false};
  std::vector<Ref<Component>> pendingStarts_;
  std::vector<Ref<GameObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  std::vector<DelayedDestroy> delayedDestroys_;

  std::vector<std::unique_ptr<detail::RoutineTask>> routines_;
  std::uint64_t nextRoutineId_ = 1;
  bool routineHoles_ = false;
  std::vector<std::unique_ptr<InvokeTask>> invokes_;
  std::uint64_t invokePass_ = 0;
  bool inEndOfFrame_ = false;
  // Fixed steps begun so far; a fixed-step wait resumes after a later one.
  std::int64_t fixedStepCount_ = 0;
  bool fixedStepWaiters_ = false;
  bool endOfFrameWaiters_ = false;

  std::vector<std::unique_ptr<System>> systems_;
  mutable std::vector<std::pair<const std::type_info*, System*>> systemCache_;
  // Keyed by the type's identity, by address as in systemCache_: hashing a
  // type_index hashes the type's name, on every lookup of every frame.
  std::unordered_map<const std::type_info*, std::size_t> localIndex_;
  std::vector<std::unique_ptr<LocalBase>> locals_;

  std::map<std::string, SceneBuilder, std::less<>> scenes_;
  std::map<std::string, TemplateEntry, std::less<>> templates_;
  std::string activeSceneName_;
  int activeScene_ = 1;
  // Last pose stamp handed to a transform of this world.
  std::uint64_t poseStamps_ = 0;
  // Scene that new root objects join: the active one, or the one being built.
  int creationScene_ = 1;
  bool creationLive_ = true;
  std::vector<std::shared_ptr<SceneLoad>> sceneLoads_;
  std::vector<std::string> pendingSceneLoads_;
  std::shared_ptr<SceneCallbacks> sceneCallbacks_ = std::make_shared<SceneCallbacks>();

  std::array<std::string, GameObject::kLayerCount> layerNames_;
  bool inStep_ = false;
  bool tearingDown_ = false;
  bool quitRequested_ = false;
};

}  // namespace zorn::engine
