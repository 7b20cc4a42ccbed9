#pragma once

// Generation-checked handles, the one shape every platform service hands out
// for what it owns (colliders, bodies, characters, joints, navigation
// agents). A handle names a slot and the generation the slot had when it was
// filled; once the slot is emptied the generation moves on and every old
// handle to it reads as none.

#include <compare>
#include <cstdint>
#include <functional>

namespace zorn::engine {

template <typename Tag>
struct Handle {
  std::uint32_t index = 0;
  // 0 is never a live generation, so a default handle is none.
  std::uint32_t generation = 0;

  bool isNone() const { return generation == 0; }
  explicit operator bool() const { return generation != 0; }
  // One 64-bit value, handy as a map key or for logging.
  std::uint64_t value() const { return (std::uint64_t{generation} << 32) | index; }
  friend bool operator==(const Handle&, const Handle&) = default;
  friend auto operator<=>(const Handle&, const Handle&) = default;
};

}  // namespace zorn::engine

template <typename Tag>
struct std::hash<zorn::engine::Handle<Tag>> {
  std::size_t operator()(const zorn::engine::Handle<Tag>& h) const noexcept {
    return std::hash<std::uint64_t>{}(h.value());
  }
};
