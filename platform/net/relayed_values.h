#pragma once

// A relayed list of values (a count, then the values as they travel), read
// where it lies in the message. The relay's scan has checked its form before
// any room rules see it, so a reader takes the values it needs, by type, and
// steps over the rest without boxing any: boxing a whole pose cost twice what
// judging it does.

#include "platform/net/value.h"
#include "platform/net/wire.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace zorn::net {

// The wire tag of a value type: its place among Value's alternatives.
template <typename T, std::size_t I = 0>
consteval std::size_t valueTagOf() {
  static_assert(I < valueTagCount, "not a value type");
  if constexpr (std::is_same_v<std::variant_alternative_t<I, Value::Storage>, T>) {
    return I;
  } else {
    return valueTagOf<T, I + 1>();
  }
}

class RelayedValues {
 public:
  RelayedValues() = default;  // no values
  // `bytes`: the count, then the values. A count that does not read leaves
  // none, and the list is not valid().
  explicit RelayedValues(std::span<const std::uint8_t> bytes);

  bool valid() const { return valid_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Walks the values in order. Every step checks the bytes left, so a list
  // that was never scanned cannot make it read past its end.
  class Reader {
   public:
    Reader() = default;  // at the end of no values
    std::size_t left() const { return left_; }
    // The next value's tag; valueTagCount when none is left.
    std::size_t nextTag() const {
      return left_ == 0 || offset_ >= bytes_.size() ? valueTagCount : bytes_[offset_];
    }
    // The next value when it holds a T, moving past it; false, not moving,
    // when it holds another type (or does not read).
    template <typename T>
    bool read(T& out);
    // The next value boxed, whatever it holds.
    bool read(Value& out);
    // A byte list (a packed stream) where it lies, without copying it.
    bool readBytes(std::span<const std::uint8_t>& out);
    // Moves past the next value, whatever it holds.
    bool skip();

   private:
    friend class RelayedValues;
    Reader(std::span<const std::uint8_t> bytes, std::size_t count) : bytes_(bytes), left_(count) {}
    bool take(void* out, std::size_t size) {
      if (bytes_.size() - offset_ < size) return false;
      std::memcpy(out, bytes_.data() + offset_, size);
      offset_ += size;
      return true;
    }
    bool readCount(std::size_t& n);
    // Ends a step: past the value when it read, back at its start when not.
    bool settle(bool ok, std::size_t start) {
      if (ok)
        --left_;
      else
        offset_ = start;
      return ok;
    }
    template <typename T>
    bool readInto(Value& out) {
      T value{};
      if (!read(value)) return false;
      out.storage().emplace<T>(std::move(value));
      return true;
    }
    // The next value boxed, through the full decoder (tables, nested lists).
    bool readBoxed(Value& out);

    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    std::size_t left_ = 0;
  };
  Reader reader() const { return Reader(values_, count_); }

  // Every value boxed; false when they do not all decode.
  bool decode(std::vector<Value>& out) const;

 private:
  std::span<const std::uint8_t> values_;  // after the count
  std::size_t count_ = 0;
  bool valid_ = false;
};

// The relayed form of `values`, as a sender writes them (count, then values).
std::vector<std::uint8_t> encodeRelayedValues(std::span<const Value> values);

template <typename T>
bool RelayedValues::Reader::read(T& out) {
  if (nextTag() != valueTagOf<T>()) return false;
  const std::size_t start = offset_;
  ++offset_;  // the tag
  bool ok = false;
  if constexpr (std::is_same_v<T, bool>) {
    std::uint8_t byte = 0;
    ok = take(&byte, 1) && byte <= 1;
    if (ok) out = byte == 1;
  } else if constexpr (std::is_arithmetic_v<T>) {
    ok = take(&out, sizeof out);
  } else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3>) {
    // Packed floats, axis by axis, as they travel.
    ok = take(&out[0], sizeof(float) * static_cast<std::size_t>(T::length()));
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    ok = take(&out.w, 4) && take(&out.x, 4) && take(&out.y, 4) && take(&out.z, 4);
  } else if constexpr (std::is_same_v<T, PlayerRef>) {
    ok = take(&out.actor, sizeof out.actor);
  } else if constexpr (std::is_same_v<T, std::string>) {
    std::size_t length = 0;
    ok = readCount(length) && length <= ByteReader::maxValueString &&
         length <= bytes_.size() - offset_;
    if (ok) {
      out.assign(reinterpret_cast<const char*>(bytes_.data() + offset_), length);
      offset_ += length;
    }
  } else {
    offset_ = start;
    Value boxed;
    if (!readBoxed(boxed)) return false;
    out = std::move(*std::get_if<T>(&boxed.storage()));
    return true;
  }
  return settle(ok, start);
}

}  // namespace zorn::net
