#pragma once

// `ScenePart<I>`: a handle to the component that offers interface I. It is
// generation-checked through the component's `Ref`, so once that component is
// destroyed the handle reads as none, even when its slot is reused. Keep one
// of these instead of an `I*` for anything held across frames. A part the
// world owns outside the scene (a world-local) is held with worldLocal().

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/world.h"

namespace zorn::engine {

template <class I>
class ScenePart {
 public:
  ScenePart() = default;
  ScenePart(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  // A part that is no component (a plain object in a test) cannot be held.
  ScenePart(I* part)  // NOLINT(google-explicit-constructor)
      : component_(dynamic_cast<Component*>(part)), part_(component_ ? part : nullptr) {}

  // A part the world itself keeps (a world-local), which lives as long as
  // the world and so outlives every component that holds it.
  static ScenePart worldLocal(I& part) {
    ScenePart held;
    held.part_ = &part;
    held.worldLocal_ = true;
    return held;
  }

  // The part while its component lives, else null.
  I* get() const { return worldLocal_ || component_ ? part_ : nullptr; }
  I* operator->() const { return get(); }
  I& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  friend bool operator==(const ScenePart& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const ScenePart& a, const I* b) { return a.get() == b; }

  void reset() { *this = ScenePart(); }

  // Looks the part up again in `world` (the first live component offering I).
  void resolve(const World& world, bool includeInactive = false) {
    *this = ScenePart(world.findInterface<I>(includeInactive));
  }
  // The held part, or, once it is gone, the one `world` offers now (remembered).
  I* find(const World& world, bool includeInactive = false) {
    if (!get()) resolve(world, includeInactive);
    return get();
  }

 private:
  Ref<Component> component_;
  I* part_ = nullptr;  // read only while component_ is alive
  bool worldLocal_ = false;
};

}  // namespace zorn::engine
