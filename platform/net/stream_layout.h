#pragma once

// A stream's fields declared once, so an update travels as packed bits with
// no per-value type tags: positions and velocities as 16-bit fixed point
// within known bounds, rotations as the smallest three components in 32 bits,
// integers in the bits their range needs, flags in one bit.

#include "platform/net/value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zorn::net {

// What positions and velocities are quantised against; writer and readers
// must agree. The default box holds any of our maps at 1.6 cm steps.
struct StreamBounds {
  Vector3 min{-512.0f};    // [Units: m]
  Vector3 max{512.0f};     // [Units: m]
  float maxSpeed = 64.0f;  // [Units: m/s] per axis
};

class StreamLayout {
 public:
  enum class Kind : std::uint8_t { Position, Velocity, Rotation, Scalar, Integer, Flag, Time };
  struct Field {
    Kind kind = Kind::Scalar;
    std::int32_t min = 0;  // Integer only
    std::int32_t max = 0;
  };

  explicit StreamLayout(StreamBounds bounds = {}) : bounds_(bounds) {}

  StreamLayout& position() { return add({Kind::Position}); }
  StreamLayout& velocity() { return add({Kind::Velocity}); }
  StreamLayout& rotation() { return add({Kind::Rotation}); }
  StreamLayout& scalar() { return add({Kind::Scalar}); }      // a float, exact
  StreamLayout& integer(std::int32_t min, std::int32_t max);  // an int32 in range
  StreamLayout& flag() { return add({Kind::Flag}); }          // a bool
  StreamLayout& time() { return add({Kind::Time}); }          // an int32 ms, exact

  std::span<const Field> fields() const { return fields_; }
  const StreamBounds& bounds() const { return bounds_; }

  // The packed bits of values written in field order; none when they do not
  // fit the layout (count, types, an integer out of range, a non-finite
  // number), so the caller can send them boxed instead. Positions and
  // velocities beyond the bounds are clamped to them.
  std::optional<std::vector<std::uint8_t>> pack(std::span<const Value> values) const;
  // The values back as the writer's types; none when the bits are not this layout's.
  std::optional<std::vector<Value>> unpack(std::span<const std::uint8_t> bits) const;
  // The same into `values`, reusing their storage; false (values
  // unspecified) when the bits are not this layout's. Vectors and rotations
  // outside `wanted` (bit i: field i) are stepped over and read as zero and
  // as no turn; every field is still checked, so the bits pass or fail as a whole.
  bool unpack(std::span<const std::uint8_t> bits, std::vector<Value>& values,
              std::uint64_t wanted = ~std::uint64_t{0}) const;

 private:
  StreamLayout& add(Field field) {
    fields_.push_back(field);
    return *this;
  }

  StreamBounds bounds_;
  std::vector<Field> fields_;
};

// A stream update's values as the relay holds them (count, then values), with
// a packed update unpacked by the layout its view declares: what the readers
// of the stream see. Room rules that judge a stream read it through this.
std::optional<std::vector<Value>> decodeRelayedStream(const StreamLayout& layout,
                                                      std::span<const std::uint8_t> bytes);

// The one value a packed update travels as; null when the values are not packed.
const std::vector<std::uint8_t>* packedStream(std::span<const Value> values);

}  // namespace zorn::net
