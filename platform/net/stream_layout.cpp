/*
 * Packs a fixed list of values into bits and restores them, rounding vectors and rotations to
 * steps within a known range. add builds the layout and works out where each field starts; both
 * ends need the same fields, order and bounds_, since nothing in the bits describes them. pack
 * writes the fields in order through BitWriter, and unpack reads them back in that order through
 * BitReader. read gives a Packed instead, which jumps to single fields by starts_.
 * decodeRelayedStream chooses between packed and plain values.
 */
#include "platform/net/stream_layout.h"

#include "platform/net/room_rules.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zorn::net {
namespace {

constexpr int kAxisBits = 16;
// An even step count puts zero on a step: a standing player's velocity is exactly zero.
constexpr std::uint32_t kAxisSteps = (1u << kAxisBits) - 2;
constexpr int kComponentBits = 10;
// 1022 steps over a symmetric range, so a component of 0 falls on the middle one, 511.
constexpr std::uint32_t kComponentSteps = (1u << kComponentBits) - 2;
// The three smaller components of a unit quaternion lie within +-1/sqrt(2).
constexpr float kComponentRange = 0.70710678f;

// Least significant bit first, across byte boundaries.
class BitWriter {
 public:
  // A value may straddle bytes: 5 in 3 bits, begun at bit 6, puts 1 and 0 into bits 6 and 7 and
  // the last 1 into bit 0 of a new byte.
  void write(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++used_) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(1u << (used_ % 8));
    }
  }
  // Ends the writer's use: the bytes are moved out while used_ still counts them.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t used_ = 0;
};

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Up to 32 bits, from the (at most five) bytes under the cursor; bits past
  // the end read as zero.
  std::uint32_t read(int bits) {
    const std::size_t first = used_ / 8;
    const std::size_t last = std::min(bytes_.size(), first + 5);
    std::uint64_t window = 0;
    for (std::size_t i = first; i < last; ++i)
      window |= static_cast<std::uint64_t>(bytes_[i]) << (8 * (i - first));
    // Built in 64 bits because bits may be 32. The window's five bytes hold 40 bits, enough for 32
    // after an offset of up to 7.
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    const auto value = static_cast<std::uint32_t>((window >> (used_ % 8)) & mask);
    used_ += static_cast<std::size_t>(bits);
    return value;
  }
  void skip(int bits) { used_ += static_cast<std::size_t>(bits); }
  void seek(std::size_t bit) { used_ = bit; }
  // Every bit read, none missing, and only padding left in the last byte.
  bool exact() const { return (used_ + 7) / 8 == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t used_ = 0;
};

// Bits that hold 0..span: 5 needs 3, 8 needs 4, and 0 needs none, so an integer whose min equals
// its max takes no room.
int bitsFor(std::uint32_t span) {
  return static_cast<int>(std::bit_width(span));
}

// Maps low..high onto 0..steps, to the nearest step; values outside go to the nearer end. Over
// -10..10 with 65534 steps, 0 becomes 32767. Needs a finite value and low below high, because
// clamp lets a NaN through to lround.
std::uint32_t quantise(float value, float low, float high, std::uint32_t steps) {
  const float unit = std::clamp((value - low) / (high - low), 0.0f, 1.0f);
  return static_cast<std::uint32_t>(std::lround(unit * static_cast<float>(steps)));
}

float restore(std::uint32_t step, float low, float high, std::uint32_t steps) {
  // 16 bits can also hold 65535, one past the last step; it is read as the last step, so arbitrary
  // bits stay within the range.
  const std::uint32_t bounded = std::min(step, steps);
  return low + (high - low) * static_cast<float>(bounded) / static_cast<float>(steps);
}

// Only steps are written, so readVector must be given the same low and high.
void writeVector(BitWriter& out, const Vector3& v, const Vector3& low, const Vector3& high) {
  for (int axis = 0; axis < 3; ++axis)
    out.write(quantise(v[axis], low[axis], high[axis], kAxisSteps), kAxisBits);
}

Vector3 readVector(BitReader& in, const Vector3& low, const Vector3& high) {
  Vector3 v{0.0f};
  for (int axis = 0; axis < 3; ++axis)
    v[axis] = restore(in.read(kAxisBits), low[axis], high[axis], kAxisSteps);
  return v;
}

// The largest component is left out and rebuilt from the other three; q and
// -q are the same rotation, so it is always taken as positive.
bool writeRotation(BitWriter& out, Quaternion q) {
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // A zero or non-finite rotation has no direction to keep, and is refused before a bit is
  // written.
  if (!std::isfinite(length) || length < 1e-6f) return false;
  int largest = 0;
  for (int i = 1; i < 4; ++i) {
    if (std::abs(q[i]) > std::abs(q[largest])) largest = i;
  }
  const float sign = q[largest] < 0.0f ? -1.0f : 1.0f;
  // The index goes first, since the reader must know which component is absent before it places
  // the other three.
  out.write(static_cast<std::uint32_t>(largest), 2);
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    // Dividing by length means q need not be normalised. The sign flips all components together,
    // which keeps the rotation while making the absent one positive.
    out.write(quantise(sign * q[i] / length, -kComponentRange, kComponentRange, kComponentSteps),
              kComponentBits);
  }
  return true;
}

Quaternion readRotation(BitReader& in) {
  Quaternion q{1.0f, 0.0f, 0.0f, 0.0f};
  const int largest = static_cast<int>(in.read(2));
  float sum = 0.0f;
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    q[i] = restore(in.read(kComponentBits), -kComponentRange, kComponentRange, kComponentSteps);
    sum += q[i] * q[i];
  }
  // Arbitrary bits can push the sum past 1, three components of 0.7071 giving 1.5; the max keeps
  // the square root from becoming a NaN.
  q[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
  return q;
}

bool finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::uint32_t integerSpan(const StreamLayout::Field& field) {
  // Subtracted as unsigned, so the full int32 range gives 0xFFFFFFFF where a signed difference
  // would overflow.
  return static_cast<std::uint32_t>(field.max) - static_cast<std::uint32_t>(field.min);
}

// Every field packs into a fixed number of bits.
int widthOf(const StreamLayout::Field& field) {
  // Has to agree with what pack writes and unpack reads for each kind: starts_ and totalBits_ are
  // summed from these widths, and Packed finds its fields by them.
  switch (field.kind) {
    case StreamLayout::Kind::Position:
    case StreamLayout::Kind::Velocity:
      return 3 * kAxisBits;
    case StreamLayout::Kind::Rotation:
      return 2 + 3 * kComponentBits;
    case StreamLayout::Kind::Integer:
      return bitsFor(integerSpan(field));
    case StreamLayout::Kind::Flag:
      return 1;
    case StreamLayout::Kind::Scalar:
    case StreamLayout::Kind::Time:
      return 32;
  }
  return 0;
}

}  // namespace

// Takes the bounds in either order, so integerSpan can rely on min not being above max.
StreamLayout& StreamLayout::integer(std::int32_t min, std::int32_t max) {
  return add({Kind::Integer, std::min(min, max), std::max(min, max)});
}

StreamLayout& StreamLayout::add(Field field) {
  // Any bits restore to some vector, rotation, flag or time; only these can be forged wrong.
  if (field.kind == Kind::Scalar || field.kind == Kind::Integer) checked_.push_back(fields_.size());
  fields_.push_back(field);
  // A field starts at the total before it. In an empty layout a position, a flag and integer(0, 5)
  // start at bits 0, 48 and 49 and end at 52, which makes 7 bytes.
  starts_.push_back(totalBits_);
  totalBits_ += static_cast<std::uint32_t>(widthOf(field));
  return *this;
}

// Checks the size, scalars and integers once, so the getters of Packed do not. integer(0, 5) has 3
// bits, for example, and offsets 6 and 7 are refused here.
std::optional<StreamLayout::Packed> StreamLayout::read(std::span<const std::uint8_t> bits) const {
  if (bits.size() != (std::size_t{totalBits_} + 7) / 8) return std::nullopt;
  const Packed packed(*this, bits);
  for (std::size_t i : checked_) {
    const Field& field = fields_[i];
    if (field.kind == Kind::Scalar ? !std::isfinite(packed.scalar(i))
                                   : packed.offset(i) > integerSpan(field))
      return std::nullopt;
  }
  return packed;
}

// i must name a position or a velocity: the kind is not checked, and whatever is not a position is
// scaled by maxSpeed.
Vector3 StreamLayout::Packed::vector(std::size_t i) const {
  BitReader in(bits_);
  in.seek(layout_->starts_[i]);
  if (layout_->fields_[i].kind == Kind::Position)
    return readVector(in, layout_->bounds_.min, layout_->bounds_.max);
  const Vector3 speed{layout_->bounds_.maxSpeed};
  return readVector(in, -speed, speed);
}

Quaternion StreamLayout::Packed::rotation(std::size_t i) const {
  BitReader in(bits_);
  in.seek(layout_->starts_[i]);
  return readRotation(in);
}

float StreamLayout::Packed::scalar(std::size_t i) const {
  return std::bit_cast<float>(offset(i));
}

// The field's raw bits, before any min is added. Meant for fields of at most 32 bits, so not for
// vectors, which take 48.
std::uint32_t StreamLayout::Packed::offset(std::size_t i) const {
  BitReader in(bits_);
  in.seek(layout_->starts_[i]);
  return in.read(widthOf(layout_->fields_[i]));
}

std::int32_t StreamLayout::Packed::integer(std::size_t i) const {
  const Field& field = layout_->fields_[i];
  // A time is its 32 bits as they stand. For an integer the unsigned sum wraps back to negative
  // numbers: min -5 with offset 3 gives -2.
  const std::uint32_t min = field.kind == Kind::Time ? 0u : static_cast<std::uint32_t>(field.min);
  return static_cast<std::int32_t>(min + offset(i));
}

bool StreamLayout::Packed::flag(std::size_t i) const {
  return offset(i) != 0;
}

// All or nothing: a wrong count or type, a non-finite number or an integer out of range gives
// none, and the bits written so far are dropped. Vectors beyond their bounds are not refused;
// quantise clamps each axis.
std::optional<std::vector<std::uint8_t>> StreamLayout::pack(std::span<const Value> values) const {
  if (values.size() != fields_.size()) return std::nullopt;
  const Vector3 speed{bounds_.maxSpeed};
  BitWriter out;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const Field& field = fields_[i];
    const Value& value = values[i];
    switch (field.kind) {
      case Kind::Position:
      case Kind::Velocity: {
        const Vector3* v = value.as<Vector3>();
        if (v == nullptr || !finite(*v)) return std::nullopt;
        if (field.kind == Kind::Position) {
          writeVector(out, *v, bounds_.min, bounds_.max);
        } else {
          writeVector(out, *v, -speed, speed);
        }
        break;
      }
      case Kind::Rotation: {
        const Quaternion* q = value.as<Quaternion>();
        if (q == nullptr || !writeRotation(out, *q)) return std::nullopt;
        break;
      }
      case Kind::Scalar: {
        const float* f = value.as<float>();
        if (f == nullptr || !std::isfinite(*f)) return std::nullopt;
        out.write(std::bit_cast<std::uint32_t>(*f), 32);
        break;
      }
      case Kind::Integer: {
        const std::int32_t* n = value.as<std::int32_t>();
        if (n == nullptr || *n < field.min || *n > field.max) return std::nullopt;
        const auto span =
            static_cast<std::uint32_t>(field.max) - static_cast<std::uint32_t>(field.min);
        // Stored as the distance from min, so -2 in a field of -5..10 is written as 3 in 4 bits.
        out.write(static_cast<std::uint32_t>(*n) - static_cast<std::uint32_t>(field.min),
                  bitsFor(span));
        break;
      }
      case Kind::Flag: {
        const bool* b = value.as<bool>();
        if (b == nullptr) return std::nullopt;
        out.write(*b ? 1u : 0u, 1);
        break;
      }
      case Kind::Time: {
        const std::int32_t* n = value.as<std::int32_t>();
        if (n == nullptr) return std::nullopt;
        out.write(static_cast<std::uint32_t>(*n), 32);
        break;
      }
    }
  }
  return out.take();
}

// Bit i of wanted asks for field i; fields from 64 on are read regardless, as the mask has no bit
// for them. Scalars and integers are read and checked even when not wanted. On false, values may
// be partly filled and does not stand for a stream.
bool StreamLayout::unpack(std::span<const std::uint8_t> bits, std::vector<Value>& values,
                          std::uint64_t wanted) const {
  const Vector3 speed{bounds_.maxSpeed};
  BitReader in(bits);
  values.clear();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const Field& field = fields_[i];
    // Any bits restore to some vector or rotation: one not wanted is stepped over.
    const bool skipped = i < 64 && (wanted >> i & 1u) == 0;
    switch (field.kind) {
      case Kind::Position:
      case Kind::Velocity:
        if (skipped) {
          // The cursor still moves by the full width, or the fields after it would be read from
          // the wrong bits. The placeholder keeps values[i] in step with field i.
          in.skip(3 * kAxisBits);
          values.emplace_back(Vector3{0.0f});
        } else if (field.kind == Kind::Position) {
          values.emplace_back(readVector(in, bounds_.min, bounds_.max));
        } else {
          values.emplace_back(readVector(in, -speed, speed));
        }
        break;
      case Kind::Rotation:
        if (skipped) {
          in.skip(2 + 3 * kComponentBits);
          values.emplace_back(Quaternion{1.0f, 0.0f, 0.0f, 0.0f});
        } else {
          values.emplace_back(readRotation(in));
        }
        break;
      case Kind::Scalar: {
        // A scalar is raw bits: a forged NaN or infinity is refused here, not by every reader.
        const auto f = std::bit_cast<float>(in.read(32));
        if (!std::isfinite(f)) return false;
        values.emplace_back(f);
        break;
      }
      case Kind::Integer: {
        const auto span =
            static_cast<std::uint32_t>(field.max) - static_cast<std::uint32_t>(field.min);
        const std::uint32_t offset = in.read(bitsFor(span));
        if (offset > span) return false;
        values.emplace_back(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(field.min) + offset));
        break;
      }
      case Kind::Flag:
        values.emplace_back(in.read(1) != 0);
        break;
      case Kind::Time:
        values.emplace_back(static_cast<std::int32_t>(in.read(32)));
        break;
    }
  }
  // Input that is too short has read as zeros until now and is refused here, as are surplus bytes.
  return in.exact();
}

std::optional<std::vector<Value>> StreamLayout::unpack(std::span<const std::uint8_t> bits) const {
  std::vector<Value> values;
  values.reserve(fields_.size());
  if (!unpack(bits, values)) return std::nullopt;
  return values;
}

// The pointer leads into values, so it holds only while they stay unchanged.
const std::vector<std::uint8_t>* packedStream(std::span<const Value> values) {
  return values.size() == 1 ? values.front().as<std::vector<std::uint8_t>>() : nullptr;
}

// A single byte array is taken as packed and has to fit the layout; other values are returned as
// decoded, with no check against the layout's fields.
std::optional<std::vector<Value>> decodeRelayedStream(const StreamLayout& layout,
                                                      std::span<const std::uint8_t> bytes) {
  std::optional<std::vector<Value>> values = decodeRelayedValues(bytes);
  if (!values) return std::nullopt;
  if (const std::vector<std::uint8_t>* packed = packedStream(*values))
    return layout.unpack(*packed);
  return values;
}

}  // namespace zorn::net
