#pragma once

// Base of every component. The world calls the hooks in this order:
//   awake -> onEnable -> start (before the component's first tick) ->
//   fixedUpdate (0..n per frame) / update / lateUpdate -> onDisable -> onDestroy
// awake runs once, when the object is first active in the hierarchy (a
// component added to an inactive object waits for that). onEnable/onDisable
// pair up each time the component becomes active-and-enabled and stops being so.
// A class that does not override update (or fixedUpdate, lateUpdate) is never
// visited by that pass.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace zorn::engine {

class Component;
class GameObject;
class Transform;

// What the world knows of a component class, found once per class.
struct ComponentType {
  std::type_index type;
  std::string name;
  bool hasUpdate = true;
  bool hasFixedUpdate = true;
  bool hasLateUpdate = true;
  // Copy-constructs a component of this class; null when the class cannot be copied.
  std::unique_ptr<Component> (*copy)(const Component&) = nullptr;
  // Where each class or interface looked up so far sits inside this class
  // (kNoCast: not at all). A failed dynamic_cast walks the class tree
  // comparing type names, too slow for lookups made every frame; the answer
  // per pair never changes. Filled on the game's one thread.
  static constexpr std::ptrdiff_t kNoCast = PTRDIFF_MIN;
  mutable std::vector<std::pair<const std::type_info*, std::ptrdiff_t>> casts{};
};

std::string demangledTypeName(const std::type_info& type);

namespace detail {
template <class T>
constexpr bool overridesUpdate();
template <class T>
constexpr bool overridesFixedUpdate();
template <class T>
constexpr bool overridesLateUpdate();
}  // namespace detail

template <class T>
const ComponentType& componentTypeOf();

class Component : public Object {
 public:
  Component() = default;
  // A copy takes the fields and the enabled flag, never the identity or state.
  Component(const Component& other) noexcept : Object(other), enabled_(other.enabled_) {}
  ~Component() override = default;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void fixedUpdate() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // The enabled flag itself changed (whether or not the object is active);
  // called before onEnable/onDisable, for bookkeeping that no subclass hook
  // may skip.
  virtual void enabledFlagChanged() {}

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  World& world() const;
  // The carrying object's name and tag.
  const std::string& name() const;
  bool compareTag(std::string_view tag) const;
  const ComponentType& componentType() const { return *type_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, awake and on an object active in the hierarchy.
  bool isActiveAndEnabled() const { return activeEnabled_; }

  template <class T>
  Ref<T> getComponent() const;
  template <class T>
  std::vector<Ref<T>> getComponents() const;
  template <class T>
  Ref<T> getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<Ref<T>> getComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  Ref<T> getComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<Ref<T>> getComponentsInParent(bool includeInactive = false) const;

  // Routines run while this component is active and enabled; disabling it,
  // deactivating or destroying its object stops them. Starting one on an
  // inactive component logs a warning and returns an empty handle.
  RoutineHandle startRoutine(Routine routine);
  void stopRoutine(RoutineHandle handle);
  void stopAllRoutines();

  // Calls by name after a delay of scaled game time, or repeatedly every
  // `rate` seconds. They go on while the component is disabled and end when it
  // is destroyed. A repeated call catches up when a frame spans several periods,
  // at most 256 calls a frame (further missed periods are dropped). A rate
  // that is not a finite number above 0 is refused with an error line; so is
  // any call on a stored template (a warning).
  void invoke(std::string name, float delay, std::function<void()> call);
  void invokeRepeating(std::string name, float delay, float rate, std::function<void()> call);
  void cancelInvoke(std::string_view name);
  void cancelInvoke();
  bool isInvoking(std::string_view name) const;
  bool isInvoking() const;

 private:
  friend class World;
  friend class GameObject;

  bool refuseInvokeOnTemplate(std::string_view name) const;

  GameObject* gameObject_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool activeEnabled_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyQueued_ = false;
  bool destroyed_ = false;
  // Position in the world's update, fixed and late lists.
  std::uint32_t tickIndex_[3] = {0, 0, 0};
  std::uint32_t routineCount_ = 0;
  std::uint32_t invokeCount_ = 0;
};

namespace detail {
// A hook counts as overridden when &T::hook names a member of a class other
// than Component, or cannot be named from here (declared private below).
template <class T>
constexpr bool overridesUpdate() {
  if constexpr (requires { &T::update; })
    return !std::is_same_v<decltype(&T::update), void (Component::*)()>;
  else
    return true;
}
template <class T>
constexpr bool overridesFixedUpdate() {
  if constexpr (requires { &T::fixedUpdate; })
    return !std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>;
  else
    return true;
}
template <class T>
constexpr bool overridesLateUpdate() {
  if constexpr (requires { &T::lateUpdate; })
    return !std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
  else
    return true;
}
}  // namespace detail

template <class T>
const ComponentType& componentTypeOf() {
  static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
  static const ComponentType type = [] {
    ComponentType made{typeid(T), demangledTypeName(typeid(T))};
    made.hasUpdate = detail::overridesUpdate<T>();
    made.hasFixedUpdate = detail::overridesFixedUpdate<T>();
    made.hasLateUpdate = detail::overridesLateUpdate<T>();
    if constexpr (std::is_copy_constructible_v<T>) {
      made.copy = [](const Component& source) -> std::unique_ptr<Component> {
        return std::make_unique<T>(static_cast<const T&>(source));
      };
    }
    return made;
  }();
  return type;
}

// dynamic_cast<T*>(component), answered from the component class's own table
// after the first time. T may be a plain interface the class implements.
template <class T>
T* componentCast(Component* component) {
  const ComponentType& type = component->componentType();
  const std::type_info* wanted = &typeid(T);
  for (const auto& [target, offset] : type.casts) {
    if (target != wanted) continue;
    if (offset == ComponentType::kNoCast) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(component) + offset);
  }
  T* found = dynamic_cast<T*>(component);
  type.casts.emplace_back(wanted, found == nullptr ? ComponentType::kNoCast
                                                   : reinterpret_cast<char*>(found) -
                                                         reinterpret_cast<char*>(component));
  return found;
}

}  // namespace zorn::engine

// GameObject completes Component's lookup templates.
#include "platform/engine/game_object.h"
