#pragma once

// Base of ticked game components. A component joins the dispatcher's lists
// for exactly the tick operations its class chain overrides. The check is made
// at compile time per class, so a ticked class names itself once:
//
//   class ks_Bullet : public Managed<ks_Bullet> {
//    public:
//     void OnUpdate() override;
//   };
//   class ks_Gun : public Managed<ks_Gun, ks_GunBase> { ... };
//
// A class that overrides a lifecycle hook calls the base hook first, unless it
// means to stay registered while disabled (skip the base onEnable/onDisable).

#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "game/core/ks_NexoHelper.h"

namespace zorn::game {

class ks_UpdateManager;

// The dispatcher lists a class joins, and the class they were worked out for.
struct DispatcherLists {
  bool regular = false;
  bool fixed = false;
  bool slow = false;
  bool late = false;
  const std::type_info* forClass = nullptr;
};

class ks_ManagedBehaviour : public ks_NexoHelper {
 public:
  ks_ManagedBehaviour() = default;
  // A copy is a new component and registers on its own.
  ks_ManagedBehaviour(const ks_ManagedBehaviour& other) noexcept : ks_NexoHelper(other) {}
  // Leaves the lists of the dispatcher that holds it, even when a subclass's
  // hooks never reached the base.
  ~ks_ManagedBehaviour() override;

  // True while the component is entered in the dispatcher.
  bool isRegister = false;

  void awake() override;
  void onDisable() override;
  void onDestroy() override;
  void onEnable() override;
  // Keeps a disabled component out of the regular and slow passes even when
  // its class skips the base hooks to stay registered.
  void enabledFlagChanged() final;

  virtual void OnUpdate() {}
  virtual void OnFixedUpdate() {}
  virtual void OnLateUpdate() {}
  // Every ks_UpdateManager::SlowUpdateTime seconds.
  virtual void OnSlowUpdate() {}

  // Filled in by Managed<Self>; the base joins no list.
  virtual DispatcherLists TickLists() const {
    return {false, false, false, false, &typeid(ks_ManagedBehaviour)};
  }

 private:
  friend class ks_UpdateManager;
  // The dispatcher whose lists may hold this component.
  engine::Ref<ks_UpdateManager> registeredWith_;
  // That dispatcher's registration number: the lists stay in this order.
  std::uint64_t registrationOrder_ = 0;
  // The lists of that dispatcher it is in (the regular and slow ones only
  // while enabled); none while unlisted.
  DispatcherLists listedIn_;
};

namespace detail {
// An operation counts as overridden when &T::Op names a member of a class
// other than ks_ManagedBehaviour, or cannot be named from here (hidden below).
template <class T>
constexpr bool overridesOnUpdate() {
  if constexpr (requires { &T::OnUpdate; })
    return !std::is_same_v<decltype(&T::OnUpdate), void (ks_ManagedBehaviour::*)()>;
  else
    return true;
}
template <class T>
constexpr bool overridesOnFixedUpdate() {
  if constexpr (requires { &T::OnFixedUpdate; })
    return !std::is_same_v<decltype(&T::OnFixedUpdate), void (ks_ManagedBehaviour::*)()>;
  else
    return true;
}
template <class T>
constexpr bool overridesOnSlowUpdate() {
  if constexpr (requires { &T::OnSlowUpdate; })
    return !std::is_same_v<decltype(&T::OnSlowUpdate), void (ks_ManagedBehaviour::*)()>;
  else
    return true;
}
template <class T>
constexpr bool overridesOnLateUpdate() {
  if constexpr (requires { &T::OnLateUpdate; })
    return !std::is_same_v<decltype(&T::OnLateUpdate), void (ks_ManagedBehaviour::*)()>;
  else
    return true;
}
}  // namespace detail

template <class T>
constexpr DispatcherLists DispatcherListsOf() {
  return {detail::overridesOnUpdate<T>(), detail::overridesOnFixedUpdate<T>(),
          detail::overridesOnSlowUpdate<T>(), detail::overridesOnLateUpdate<T>(), &typeid(T)};
}

// Derive ticked classes through this, naming the class itself and its base.
template <class Self, class Base = ks_ManagedBehaviour>
class Managed : public Base {
  static_assert(std::is_base_of_v<ks_ManagedBehaviour, Base>, "Base must be a ks_ManagedBehaviour");

 public:
  using Base::Base;
  DispatcherLists TickLists() const override {
    static_assert(std::is_base_of_v<Managed, Self>, "Self must derive from Managed<Self, ...>");
    return DispatcherListsOf<Self>();
  }
};

}  // namespace zorn::game
