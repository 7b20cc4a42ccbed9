#pragma once

// Dense storage behind generation-checked handles. Internal to the physics
// library; callers only ever see the handles.

#include "platform/physics/handles.h"

#include <memory>
#include <vector>

namespace zorn::physics {

template <typename T, typename Tag>
class SlotMap {
 public:
  using HandleType = Handle<Tag>;

  HandleType insert(std::unique_ptr<T> value) {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back({});
    }
    Slot& slot = slots_[index];
    slot.value = std::move(value);
    ++live_;
    return {index, slot.generation};
  }

  T* get(HandleType handle) {
    if (handle.index >= slots_.size()) return nullptr;
    Slot& slot = slots_[handle.index];
    return slot.generation == handle.generation ? slot.value.get() : nullptr;
  }
  const T* get(HandleType handle) const { return const_cast<SlotMap*>(this)->get(handle); }

  // Empties the slot and returns its value so the caller can tear it down.
  std::unique_ptr<T> remove(HandleType handle) {
    if (!get(handle)) return nullptr;
    Slot& slot = slots_[handle.index];
    std::unique_ptr<T> value = std::move(slot.value);
    // Skip 0 on wrap-around: it is the none generation.
    slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
    free_.push_back(handle.index);
    --live_;
    return value;
  }

  std::size_t size() const { return live_; }

  // Visits live values in slot order, which keeps iteration deterministic.
  template <typename F>
  void forEach(F&& f) {
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].value) f(HandleType{i, slots_[i].generation}, *slots_[i].value);
    }
  }

 private:
  struct Slot {
    std::unique_ptr<T> value;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
};

}  // namespace zorn::physics
