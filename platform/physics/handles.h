#pragma once

// Generation-checked handles. A handle names a slot and the generation the
// slot had when it was filled; once the slot is emptied the generation moves
// on and every old handle to it reads as none.

#include <cstdint>
#include <functional>

namespace zorn::physics {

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

struct ColliderTag;
struct BodyTag;
struct CharacterTag;
struct JointTag;

using ColliderHandle = Handle<ColliderTag>;
using BodyHandle = Handle<BodyTag>;
using CharacterHandle = Handle<CharacterTag>;
using JointHandle = Handle<JointTag>;

// Opaque id of whatever owns a collider (a scene object, a test fixture). 0 is none.
using OwnerId = std::uint64_t;

}  // namespace zorn::physics

template <typename Tag>
struct std::hash<zorn::physics::Handle<Tag>> {
  std::size_t operator()(const zorn::physics::Handle<Tag>& h) const noexcept {
    return std::hash<std::uint64_t>{}(h.value());
  }
};
