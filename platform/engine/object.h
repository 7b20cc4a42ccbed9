#pragma once

// Identity of scene objects and components, and the generation-checked
// handle `Ref<T>` that game code keeps instead of a pointer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace zorn::engine {

class Object;
class World;

// The slots of one world's objects. Freeing a slot bumps its generation, so a
// handle taken before reads as none from then on, even when the slot is reused.
class ObjectTable {
 public:
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
  };

  Object* get(std::uint32_t index, std::uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    return slot.generation == generation ? slot.object : nullptr;
  }
  // Reserves a slot; its object may be set later (clones reserve before they exist).
  std::uint32_t allocate(Object* object);
  void set(std::uint32_t index, Object* object) { slots_[index].object = object; }
  void release(std::uint32_t index);
  std::uint32_t generation(std::uint32_t index) const { return slots_[index].generation; }
  std::size_t liveCount() const { return slots_.size() - free_.size(); }

 private:
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

// Base of everything a world owns and hands out by handle. Copying an object
// copies its data, never its identity.
class Object {
 public:
  virtual ~Object() = default;
  Object& operator=(const Object&) = delete;

  // Stable while the object lives; never reused for another live object.
  std::uint64_t instanceId() const {
    return (static_cast<std::uint64_t>(generation_) << 32) | index_;
  }

 protected:
  Object() = default;
  Object(const Object&) noexcept {}

 private:
  friend class World;
  template <class T>
  friend class Ref;

  const ObjectTable* table_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

namespace detail {
// While a clone is being copied, every handle copied is passed through the
// active remap, so handles into the source tree land on the clone.
class RefRemap {
 public:
  virtual void apply(const ObjectTable*& table, std::uint32_t& index,
                     std::uint32_t& generation) const = 0;
  static const RefRemap*& active() {
    static thread_local const RefRemap* current = nullptr;
    return current;
  }

 protected:
  ~RefRemap() = default;
};
}  // namespace detail

// A handle to a GameObject or a component. Once the target is destroyed the
// handle compares equal to nullptr and get() returns nullptr. A handle must not
// outlive the world of its target.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* object) {        // NOLINT(google-explicit-constructor)
    if (object != nullptr) {
      const Object* base = object;
      table_ = base->table_;
      index_ = base->index_;
      generation_ = base->generation_;
    }
  }
  template <class U>
  requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
      Ref(const Ref<U>& other)  // NOLINT(google-explicit-constructor)
      : table_(other.table_), index_(other.index_), generation_(other.generation_) {
    remap();
  }
  Ref(const Ref& other)
      : table_(other.table_), index_(other.index_), generation_(other.generation_) {
    remap();
  }
  Ref& operator=(const Ref& other) {
    table_ = other.table_;
    index_ = other.index_;
    generation_ = other.generation_;
    remap();
    return *this;
  }

  T* get() const {
    if (table_ == nullptr) return nullptr;
    return static_cast<T*>(table_->get(index_, generation_));
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator!() const { return get() == nullptr; }

  // The target as a more derived type, or none when it is not one.
  template <class U>
  Ref<U> as() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }
  void reset() { *this = Ref(); }
  // Identity, alive or not: the same value for every handle to one object.
  std::uint64_t key() const { return (static_cast<std::uint64_t>(generation_) << 32) | index_; }

  friend bool operator==(const Ref& ref, std::nullptr_t) { return ref.get() == nullptr; }
  template <class U>
  friend bool operator==(const Ref& a, const Ref<U>& b) {
    return static_cast<const void*>(static_cast<const Object*>(a.get())) ==
           static_cast<const void*>(static_cast<const Object*>(b.get()));
  }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  template <class U>
  friend class Ref;

  void remap() {
    if (const detail::RefRemap* active = detail::RefRemap::active(); active != nullptr)
        [[unlikely]] {
      if (table_ != nullptr) active->apply(table_, index_, generation_);
    }
  }

  const ObjectTable* table_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

}  // namespace zorn::engine

template <class T>
struct std::hash<zorn::engine::Ref<T>> {
  std::size_t operator()(const zorn::engine::Ref<T>& ref) const noexcept {
    return std::hash<std::uint64_t>{}(ref.key());
  }
};
