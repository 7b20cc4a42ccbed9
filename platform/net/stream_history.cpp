/*
 * Numbers the updates of each view and keeps the latest in a ring of slots. record overwrites the
 * slot its serial falls on, and find compares the full serial, so 1 is no longer found once 33 has
 * taken its slot.
 */
#include "platform/net/stream_history.h"

namespace zorn::net {

std::uint32_t StreamHistory::record(std::int32_t viewId, std::span<const std::uint8_t> packed) {
  View& view = views_[viewId];
  const std::uint32_t serial = view.next++;
  Kept& kept = view.kept[serial % depth];
  kept.serial = serial;
  // An update that is not packed still takes its slot and ends the older one there.
  kept.valid = !packed.empty();
  kept.packed.assign(packed.begin(), packed.end());
  return serial;
}

std::span<const std::uint8_t> StreamHistory::find(std::int32_t viewId, std::uint32_t serial) const {
  auto it = views_.find(viewId);
  if (it == views_.end()) return {};
  const Kept& kept = it->second.kept[serial % depth];
  if (!kept.valid || kept.serial != serial) return {};
  // Points into the slot, whose bytes change when a later record lands on it.
  return kept.packed;
}

void StreamHistory::forget(std::int32_t viewId) {
  auto it = views_.find(viewId);
  if (it == views_.end()) return;
  for (Kept& kept : it->second.kept) kept.valid = false;
}

}  // namespace zorn::net
