#include "platform/engine/object.h"

namespace zorn::engine {

std::uint32_t ObjectTable::allocate(Object* object) {
  if (!free_.empty()) {
    const std::uint32_t index = free_.back();
    free_.pop_back();
    slots_[index].object = object;
    return index;
  }
  slots_.push_back(Slot{object, 1});
  return static_cast<std::uint32_t>(slots_.size() - 1);
}

void ObjectTable::release(std::uint32_t index) {
  Slot& slot = slots_[index];
  slot.object = nullptr;
  // Generation 0 is never handed out, so a default handle never matches.
  if (++slot.generation == 0) slot.generation = 1;
  free_.push_back(index);
}

}  // namespace zorn::engine
