#pragma once

#include <utility>

namespace zorn::engine {

// A member that copies of its owner start afresh, default-constructed. Use it
// for runtime state in components that templates copy (subscriptions, owned
// buffers, caches), so the rest of the component stays copyable:
//   Transient<Subscription> onRoundEnd;
template <class T>
class Transient {
 public:
  Transient() = default;
  template <class... Args>
  explicit Transient(std::in_place_t, Args&&... args) : value_(std::forward<Args>(args)...) {}
  Transient(const Transient&) : value_() {}
  Transient& operator=(const Transient&) { return *this; }
  Transient(Transient&&) noexcept = default;
  Transient& operator=(Transient&&) noexcept = default;
  ~Transient() = default;

  T& get() { return value_; }
  const T& get() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }

 private:
  T value_{};
};

}  // namespace zorn::engine
