#pragma once

// An ordered multicast list of handlers of one signature. A handler is an
// object plus one of its operations; removing takes out the last-added equal
// handler. Raising calls the handlers as they were when the raise began, so a
// handler that subscribes or unsubscribes changes only the next raise.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/subscription.h"

namespace zorn::game {

template <class Signature>
class Event;

template <class... Args>
class Event<void(Args...)> {
 public:
  using Callable = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // The operation may be declared in a base of T.
  template <class T, class U>
  requires std::is_base_of_v<U, T>
  void Subscribe(T* object, void (U::*operation)(Args...)) {
    append(identity(object, operation), bind(object, operation));
  }
  // Removes the last-added handler with this object and operation; nothing when absent.
  template <class T, class U>
  requires std::is_base_of_v<U, T>
  void Unsubscribe(T* object, void (U::*operation)(Args...)) {
    const Identity wanted = identity(object, operation);
    const std::vector<Handler>& current = *state_->handlers;
    for (std::size_t i = current.size(); i-- > 0;) {
      if (current[i].id == wanted) {
        removeAt(i);
        return;
      }
    }
  }
  // The same handler, taken out again when the returned subscription ends.
  template <class T, class U>
  requires std::is_base_of_v<U, T>
  [[nodiscard]] engine::Subscription Connect(T* object, void (U::*operation)(Args...)) {
    return connect(identity(object, operation), bind(object, operation));
  }
  [[nodiscard]] engine::Subscription Connect(Callable callable) {
    return connect(Identity{}, std::move(callable));
  }

  // Calls every handler in subscription order, synchronously.
  void Raise(Args... args) const {
    const std::shared_ptr<const std::vector<Handler>> snapshot = state_->handlers;
    for (const Handler& handler : *snapshot) handler.call(args...);
  }
  bool IsEmpty() const { return state_->handlers->empty(); }
  std::size_t Count() const { return state_->handlers->size(); }

 private:
  struct Identity {
    const void* object = nullptr;
    const std::type_info* type = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> operation{};
    friend bool operator==(const Identity& a, const Identity& b) {
      return a.object == b.object && a.type != nullptr && b.type != nullptr && *a.type == *b.type &&
             a.operation == b.operation;
    }
  };
  struct Handler {
    Identity id;
    std::uint64_t token = 0;
    Callable call;
  };
  // Shared with connections, which hold it weakly and may outlive the event.
  struct State {
    std::shared_ptr<const std::vector<Handler>> handlers =
        std::make_shared<const std::vector<Handler>>();
    std::uint64_t nextToken = 1;
  };

  template <class T, class U>
  static Identity identity(T* object, void (U::*operation)(Args...)) {
    static_assert(sizeof(operation) <= sizeof(Identity::operation), "member pointer too large");
    Identity id;
    id.object = static_cast<U*>(object);
    id.type = &typeid(U);
    std::memcpy(id.operation.data(), &operation, sizeof(operation));
    return id;
  }
  template <class T, class U>
  static Callable bind(T* object, void (U::*operation)(Args...)) {
    U* target = object;
    return [target, operation](Args... args) { (target->*operation)(args...); };
  }

  std::uint64_t append(Identity id, Callable call) {
    auto next = std::make_shared<std::vector<Handler>>(*state_->handlers);
    const std::uint64_t token = state_->nextToken++;
    next->push_back(Handler{id, token, std::move(call)});
    state_->handlers = std::move(next);
    return token;
  }
  void removeAt(std::size_t index) {
    auto next = std::make_shared<std::vector<Handler>>(*state_->handlers);
    next->erase(next->begin() + static_cast<std::ptrdiff_t>(index));
    state_->handlers = std::move(next);
  }
  engine::Subscription connect(Identity id, Callable call) {
    const std::uint64_t token = append(id, std::move(call));
    std::weak_ptr<State> weak = state_;
    return engine::Subscription([weak, token] {
      const std::shared_ptr<State> state = weak.lock();
      if (!state) return;
      const std::vector<Handler>& current = *state->handlers;
      for (std::size_t i = 0; i < current.size(); ++i) {
        if (current[i].token != token) continue;
        auto next = std::make_shared<std::vector<Handler>>(current);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        state->handlers = std::move(next);
        return;
      }
    });
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace zorn::game
