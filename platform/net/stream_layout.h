#pragma once

// A stream's fields declared once, so an update travels as packed bits with
// no per-value type tags: positions and velocities as 16-bit fixed point
// within known bounds, rotations as the smallest three components in 32 bits,
// integers in the bits their range needs, flags in one bit.

#include "platform/net/value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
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

  // Packed bits read where they lie: checked as a whole once (length, every
  // integer's range, every scalar finite: what unpack() refuses), then each
  // field decoded only when asked for, as the type unpack() gives it. Readers
  // that judge a few fields of every update (the relay's rules) read through
  // this: unpacking a whole pose cost more than judging it.
  class Packed {
   public:
    std::size_t size() const { return layout_->fields_.size(); }
    // True when field i reads as a T.
    template <typename T>
    bool is(std::size_t i) const {
      return i < size() && holds<T>(layout_->fields_[i].kind);
    }
    // Field i into `out` when it reads as a T.
    template <typename T>
    bool get(std::size_t i, T& out) const;

   private:
    friend class StreamLayout;
    Packed(const StreamLayout& layout, std::span<const std::uint8_t> bits)
        : layout_(&layout), bits_(bits) {}
    template <typename T>
    static constexpr bool holds(Kind kind) {
      if constexpr (std::is_same_v<T, Vector3>)
        return kind == Kind::Position || kind == Kind::Velocity;
      if constexpr (std::is_same_v<T, Quaternion>) return kind == Kind::Rotation;
      if constexpr (std::is_same_v<T, float>) return kind == Kind::Scalar;
      if constexpr (std::is_same_v<T, std::int32_t>)
        return kind == Kind::Integer || kind == Kind::Time;
      if constexpr (std::is_same_v<T, bool>) return kind == Kind::Flag;
      return false;
    }
    Vector3 vector(std::size_t i) const;
    Quaternion rotation(std::size_t i) const;
    float scalar(std::size_t i) const;
    std::int32_t integer(std::size_t i) const;  // an Integer or a Time
    bool flag(std::size_t i) const;
    std::uint32_t offset(std::size_t i) const;  // field i's bits as they lie

    const StreamLayout* layout_;
    std::span<const std::uint8_t> bits_;
  };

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
  // The bits to read field by field; none when they are not this layout's
  // (exactly when unpack() refuses them).
  std::optional<Packed> read(std::span<const std::uint8_t> bits) const;

 private:
  StreamLayout& add(Field field);

  StreamBounds bounds_;
  std::vector<Field> fields_;
  std::vector<std::uint32_t> starts_;  // [Units: bits] where each field begins
  std::vector<std::size_t> checked_;   // the fields whose bits may be out of range
  std::uint32_t totalBits_ = 0;
};

template <typename T>
bool StreamLayout::Packed::get(std::size_t i, T& out) const {
  if (!is<T>(i)) return false;
  if constexpr (std::is_same_v<T, Vector3>) out = vector(i);
  if constexpr (std::is_same_v<T, Quaternion>) out = rotation(i);
  if constexpr (std::is_same_v<T, float>) out = scalar(i);
  if constexpr (std::is_same_v<T, std::int32_t>) out = integer(i);
  if constexpr (std::is_same_v<T, bool>) out = flag(i);
  return true;
}

// A stream update's values as the relay holds them (count, then values), with
// a packed update unpacked by the layout its view declares: what the readers
// of the stream see. Room rules that judge a stream read it through this.
std::optional<std::vector<Value>> decodeRelayedStream(const StreamLayout& layout,
                                                      std::span<const std::uint8_t> bytes);

// The one value a packed update travels as; null when the values are not packed.
const std::vector<std::uint8_t>* packedStream(std::span<const Value> values);

}  // namespace zorn::net
