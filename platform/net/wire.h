#pragma once

#include "platform/net/value.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorn::net {

// Bytes of one value of a fixed-size type, or of one element of a list of
// them, by its tag (Value::tag()); 0 for the types whose size varies.
constexpr std::size_t fixedValueBytes(std::size_t tag) {
  constexpr std::size_t sizes[] = {0, 1, 1, 4, 8, 4, 8, 0, 8, 12, 16, 4,
                                   0, 1, 1, 4, 8, 4, 8, 0, 8, 12, 16, 0};
  static_assert(std::size(sizes) == valueTagCount, "give the new value type its size");
  return tag < valueTagCount ? sizes[tag] : 0;
}

// Little-endian, fixed-width scalars; lengths and counts as unsigned LEB128.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void u8(std::uint8_t v) { out_.push_back(v); }
  void boolean(bool v) { out_.push_back(v ? 1 : 0); }
  void u16(std::uint16_t v) { raw(&v, sizeof v); }
  void i32(std::int32_t v) { raw(&v, sizeof v); }
  void u32(std::uint32_t v) { raw(&v, sizeof v); }
  void i64(std::int64_t v) { raw(&v, sizeof v); }
  void f32(float v) { raw(&v, sizeof v); }
  void f64(double v) { raw(&v, sizeof v); }
  void varuint(std::uint64_t v);
  void string(std::string_view text);
  void value(const Value& v);
  void table(const Hashtable& t);

 private:
  void raw(const void* data, std::size_t size);
  std::vector<std::uint8_t>& out_;
};

// Reads bounded input. Every read checks the remaining bytes; after the first
// failure the reader stays failed and names what it was reading.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  bool u8(std::uint8_t& v);
  bool boolean(bool& v);
  bool u16(std::uint16_t& v) { return raw(&v, sizeof v); }
  bool i32(std::int32_t& v) { return raw(&v, sizeof v); }
  bool u32(std::uint32_t& v) { return raw(&v, sizeof v); }
  bool i64(std::int64_t& v) { return raw(&v, sizeof v); }
  bool f32(float& v) { return raw(&v, sizeof v); }
  bool f64(double& v) { return raw(&v, sizeof v); }
  bool varuint(std::uint64_t& v);
  // A count of elements that each take at least minElementBytes; refuses
  // counts the remaining input could not hold, so no huge reservation.
  bool count(std::size_t& n, std::size_t maxCount, std::size_t minElementBytes = 1);
  bool string(std::string& text, std::size_t maxLength);
  bool value(Value& v) { return value(v, 0); }
  bool table(Hashtable& t, std::size_t maxEntries) { return table(t, maxEntries, 0); }

  bool failed() const { return !problem_.empty(); }
  std::string_view problem() const { return problem_; }
  bool fail(std::string_view problem);
  std::size_t remaining() const { return data_.size() - offset_; }
  bool atEnd() const { return offset_ == data_.size(); }

  // Bounds of a boxed value: nesting depth, elements per array or table,
  // bytes per string.
  static constexpr int maxValueDepth = 8;
  static constexpr std::size_t maxValueElements = 4096;
  static constexpr std::size_t maxValueString = 4096;
  static constexpr std::size_t maxValueTableEntries = 256;

 private:
  bool raw(void* out, std::size_t size);
  bool value(Value& v, int depth);
  bool table(Hashtable& t, std::size_t maxEntries, int depth);
  template <typename T>
  bool list(std::vector<T>& items, int depth);
  bool element(bool& v, int) { return boolean(v); }
  bool element(std::uint8_t& v, int) { return u8(v); }
  bool element(std::int32_t& v, int) { return i32(v); }
  bool element(std::int64_t& v, int) { return i64(v); }
  bool element(float& v, int) { return f32(v); }
  bool element(double& v, int) { return f64(v); }
  bool element(std::string& v, int) { return string(v, maxValueString); }
  bool element(Vector2& v, int);
  bool element(Vector3& v, int);
  bool element(Quaternion& v, int);
  bool element(PlayerRef& v, int) { return i32(v.actor); }
  bool element(Value& v, int depth) { return value(v, depth + 1); }

  std::span<const std::uint8_t> data_;
  std::size_t offset_ = 0;
  std::string problem_;
};

}  // namespace zorn::net
