#pragma once

// The last packed updates the relay passed on for each view of a room, by
// serial, so an update can go to each reader as a delta against one that
// reader acknowledged. Serials of a view count up across its destruction and
// re-creation, so an acknowledgement of a former object never matches.

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace zorn::net {

class StreamHistory {
 public:
  // Updates kept per view: a delta's baseline lies at most this far back.
  static constexpr std::uint32_t depth = 32;

  // The serial of the view's next update, which is kept (packed may be empty:
  // an update that is not packed is counted, not kept).
  std::uint32_t record(std::int32_t viewId, std::span<const std::uint8_t> packed);
  // The packed update of that serial while it is kept; empty otherwise.
  std::span<const std::uint8_t> find(std::int32_t viewId, std::uint32_t serial) const;
  // The view is gone: its updates are dropped, its count is not.
  void forget(std::int32_t viewId);

 private:
  struct Kept {
    std::uint32_t serial = 0;
    bool valid = false;
    std::vector<std::uint8_t> packed;
  };
  struct View {
    std::uint32_t next = 1;
    std::array<Kept, depth> kept;
  };
  std::unordered_map<std::int32_t, View> views_;
};

}  // namespace zorn::net
