#pragma once

// A scene object: name, tag, layer, activation, a Transform and components.
// Made and destroyed by its World (World::createObject, World::destroy).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/transform.h"

namespace zorn::engine {

class GameObject final : public Object {
 public:
  ~GameObject() override;
  GameObject(const GameObject&) = delete;

  static constexpr int kLayerCount = 32;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  // Layer and tag changes also renew the transform's pose stamp, so a
  // follower that skips still objects (physics) picks them up.
  void setTag(std::string tag);
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  // 0..31; a value outside is logged and ignored.
  int layer() const { return layer_; }
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  // Active itself, every ancestor active, and in a running scene (templates never are).
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return *world_; }
  Ref<GameObject> ref() { return Ref<GameObject>(this); }
  // False for template storage and for objects of a scene still being built.
  bool isLive() const { return live_; }
  // Part of a stored template (an asset, never run).
  bool isTemplate() const;
  // Destroy has been asked for; the object goes at the end of the frame.
  bool isDestroying() const { return destroyQueued_; }
  // Name of the scene this object's root belongs to ("DontDestroyOnLoad" for kept ones).
  const std::string& sceneName() const;

  // Constructs T with args, awakes it when the object is active in the hierarchy.
  template <class T, class... Args>
  Ref<T> addComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    attach(std::move(component), componentTypeOf<T>());
    return Ref<T>(raw);
  }

  // Lookups return disabled components too; "inactive" refers to objects.
  template <class T>
  Ref<T> getComponent() const {
    for (const auto& component : components_) {
      if (component->destroyed_) continue;
      if (T* found = componentCast<T>(component.get())) return Ref<T>(found);
    }
    return {};
  }
  template <class T>
  std::vector<Ref<T>> getComponents() const {
    std::vector<Ref<T>> found;
    collect<T>(found);
    return found;
  }
  // This object first, then descendants depth first.
  template <class T>
  Ref<T> getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchyOrTemplate()) return {};
    if (Ref<T> own = getComponent<T>()) return own;
    for (const Transform* child : transform_.children()) {
      if (Ref<T> found = child->gameObject().getComponentInChildren<T>(includeInactive))
        return found;
    }
    return {};
  }
  template <class T>
  std::vector<Ref<T>> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<Ref<T>> found;
    collectInChildren<T>(found, includeInactive);
    return found;
  }
  // This object first, then each ancestor up to the root.
  template <class T>
  Ref<T> getComponentInParent(bool includeInactive = false) const {
    for (const Transform* at = &transform_; at != nullptr; at = at->parent()) {
      const GameObject& object = at->gameObject();
      if (!includeInactive && !object.activeInHierarchyOrTemplate()) continue;
      if (Ref<T> found = object.getComponent<T>()) return found;
    }
    return {};
  }
  template <class T>
  std::vector<Ref<T>> getComponentsInParent(bool includeInactive = false) const {
    std::vector<Ref<T>> found;
    for (const Transform* at = &transform_; at != nullptr; at = at->parent()) {
      const GameObject& object = at->gameObject();
      if (!includeInactive && !object.activeInHierarchyOrTemplate()) continue;
      object.collect<T>(found);
    }
    return found;
  }

  // Calls visit(T&) for each component that is a T, where T may also be an
  // interface a component implements beside Component (contact listeners).
  // Components added by visit are not visited. A visit(T&, Component&) is
  // also handed the component itself, which spares it a cast back.
  template <class T, class F>
  void forEachComponent(F&& visit) const {
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
      Component* component = components_[i].get();
      if (component->destroyed_) continue;
      T* match = componentCast<T>(component);
      if (match == nullptr) continue;
      if constexpr (std::is_invocable_v<F&, T&, Component&>)
        visit(*match, *component);
      else
        visit(*match);
    }
  }

  // The first component of this object that implements I, a plain
  // interface rather than a component class. Null when none.
  template <class I>
  I* findInterface() const {
    for (const auto& component : components_) {
      if (component->destroyed_) continue;
      if (I* found = componentCast<I>(component.get())) return found;
    }
    return nullptr;
  }

  std::size_t componentCount() const { return components_.size(); }
  // Differs from any earlier value once a component was added or removed;
  // lets a holder of this object's listeners keep them between frames.
  std::uint64_t componentsVersion() const { return componentsVersion_; }
  Component& component(std::size_t index) const { return *components_.at(index); }

 private:
  friend class World;
  friend class Transform;
  friend class Component;

  GameObject(World& world, std::string name);
  void reparented();
  void attach(std::unique_ptr<Component> component, const ComponentType& type);
  // Templates are searched as if active, so their parts can be looked up and tuned.
  bool activeInHierarchyOrTemplate() const { return live_ ? activeInHierarchy_ : activeSelf_; }

  template <class T>
  void collect(std::vector<Ref<T>>& found) const {
    for (const auto& component : components_) {
      if (component->destroyed_) continue;
      if (T* match = componentCast<T>(component.get())) found.emplace_back(match);
    }
  }
  template <class T>
  void collectInChildren(std::vector<Ref<T>>& found, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchyOrTemplate()) return;
    collect<T>(found);
    for (const Transform* child : transform_.children())
      child->gameObject().collectInChildren<T>(found, includeInactive);
  }

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool live_ = false;
  bool destroyQueued_ = false;
  // Its destruction is under way: nothing may activate it again.
  bool dying_ = false;
  // Scene of a root object; children follow their root.
  int scene_ = 0;
  // Position in the world's object list.
  std::size_t listIndex_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::uint64_t componentsVersion_ = 0;
};

template <class T>
Ref<T> Component::getComponent() const {
  return gameObject_->getComponent<T>();
}
template <class T>
std::vector<Ref<T>> Component::getComponents() const {
  return gameObject_->getComponents<T>();
}
template <class T>
Ref<T> Component::getComponentInChildren(bool includeInactive) const {
  return gameObject_->getComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<Ref<T>> Component::getComponentsInChildren(bool includeInactive) const {
  return gameObject_->getComponentsInChildren<T>(includeInactive);
}
template <class T>
Ref<T> Component::getComponentInParent(bool includeInactive) const {
  return gameObject_->getComponentInParent<T>(includeInactive);
}
template <class T>
std::vector<Ref<T>> Component::getComponentsInParent(bool includeInactive) const {
  return gameObject_->getComponentsInParent<T>(includeInactive);
}

inline Transform& Component::transform() const {
  return gameObject_->transform();
}
inline World& Component::world() const {
  return gameObject_->world();
}
inline const std::string& Component::name() const {
  return gameObject_->name();
}
inline bool Component::compareTag(std::string_view tag) const {
  return gameObject_->compareTag(tag);
}

}  // namespace zorn::engine
