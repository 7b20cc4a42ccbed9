/*
 * Turns values and tables into bytes and back, with writer and reader mirroring each other, so a
 * change to a payload's order or width has to be made on both sides. A value is one tag byte, the
 * index of the variant's alternative, followed by its payload; tables and arrays of Value go back
 * through value(), so nested values carry their own tags. Reads share one offset, and the first
 * failure is kept so that later reads fail too.
 */
#include "platform/net/wire.h"

#include <type_traits>

namespace zorn::net {

void ByteWriter::raw(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out_.insert(out_.end(), bytes, bytes + size);
}

// Emits seven bits per byte, lowest group first, the top bit meaning that more follow: 300 becomes
// AC 02, from the low bits 2C with the top bit set, then 300 >> 7 = 2.
void ByteWriter::varuint(std::uint64_t v) {
  while (v >= 0x80) {
    out_.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out_.push_back(static_cast<std::uint8_t>(v));
}

void ByteWriter::string(std::string_view text) {
  varuint(text.size());
  raw(text.data(), text.size());
}

namespace {

struct ValueWriter {
  ByteWriter& w;

  void put(bool v) { w.boolean(v); }
  void put(std::uint8_t v) { w.u8(v); }
  void put(std::int32_t v) { w.i32(v); }
  void put(std::int64_t v) { w.i64(v); }
  void put(float v) { w.f32(v); }
  void put(double v) { w.f64(v); }
  void put(const std::string& v) { w.string(v); }
  void put(const Vector2& v) {
    w.f32(v.x);
    w.f32(v.y);
  }
  void put(const Vector3& v) {
    w.f32(v.x);
    w.f32(v.y);
    w.f32(v.z);
  }
  void put(const Quaternion& q) {
    w.f32(q.w);
    w.f32(q.x);
    w.f32(q.y);
    w.f32(q.z);
  }
  void put(const PlayerRef& p) { w.i32(p.actor); }
  void put(const Value& v) { w.value(v); }

  void operator()(std::monostate) {}
  void operator()(const Hashtable& table) { w.table(table); }
  void operator()(const std::vector<bool>& items) {
    w.varuint(items.size());
    for (bool b : items) w.boolean(b);
  }
  // One count, then bare elements, as the array's tag already fixes their type. Elements of type
  // Value go through put(const Value&) and are tagged one by one.
  template <typename T>
  void operator()(const std::vector<T>& items) {
    w.varuint(items.size());
    for (const auto& item : items) put(item);
  }
  template <typename T>
  void operator()(const T& v) {
    put(v);
  }
};

}  // namespace

void ByteWriter::table(const Hashtable& t) {
  varuint(t.size());
  for (const auto& [key, item] : t) {
    string(key);
    value(item);
  }
}

void ByteWriter::value(const Value& v) {
  u8(static_cast<std::uint8_t>(v.tag()));
  std::visit(ValueWriter{*this}, v.storage());
}

bool ByteReader::fail(std::string_view problem) {
  // Later problems are only consequences of the first. failed() tests for non-empty text, so an
  // empty problem would not mark the reader as failed.
  if (problem_.empty()) problem_ = problem;
  return false;
}

bool ByteReader::raw(void* out, std::size_t size) {
  if (failed()) return false;
  if (remaining() < size) return fail("truncated");
  std::memcpy(out, data_.data() + offset_, size);
  offset_ += size;
  return true;
}

bool ByteReader::u8(std::uint8_t& v) {
  return raw(&v, 1);
}

bool ByteReader::boolean(bool& v) {
  std::uint8_t byte = 0;
  if (!u8(byte)) return false;
  if (byte > 1) return fail("not a boolean");
  v = byte == 1;
  return true;
}

bool ByteReader::varuint(std::uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    std::uint8_t byte = 0;
    if (!u8(byte)) return false;
    v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return true;
  }
  return fail("overlong length");
}

bool ByteReader::count(std::size_t& n, std::size_t maxCount, std::size_t minElementBytes) {
  std::uint64_t raw = 0;
  if (!varuint(raw)) return false;
  if (raw > maxCount) return fail("too many elements");
  // Dividing avoids the overflow a product could have. With 7 bytes left and 2 per element, a
  // count of 4 is refused because 7 / 2 is 3.
  if (minElementBytes > 0 && raw > remaining() / minElementBytes) return fail("truncated");
  n = static_cast<std::size_t>(raw);
  return true;
}

bool ByteReader::string(std::string& text, std::size_t maxLength) {
  std::uint64_t length = 0;
  if (!varuint(length)) return false;
  if (length > maxLength) return fail("too long");
  if (length > remaining()) return fail("truncated");
  text.assign(reinterpret_cast<const char*>(data_.data() + offset_),
              static_cast<std::size_t>(length));
  offset_ += length;
  return true;
}

bool ByteReader::element(Vector2& v, int) {
  return f32(v.x) && f32(v.y);
}
bool ByteReader::element(Vector3& v, int) {
  return f32(v.x) && f32(v.y) && f32(v.z);
}
bool ByteReader::element(Quaternion& q, int) {
  return f32(q.w) && f32(q.x) && f32(q.y) && f32(q.z);
}

template <typename T>
bool ByteReader::list(std::vector<T>& items, int depth) {
  std::size_t n = 0;
  if (!count(n, maxValueElements, 1)) return false;
  items.clear();
  items.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    T item{};
    if (!element(item, depth)) return false;
    items.push_back(std::move(item));
  }
  return true;
}

namespace {

// Maps the run-time tag to the compile-time index that emplace needs. The alternative starts
// default-constructed, so old content is gone; a tag past the last one would change nothing, hence
// the range check in value().
template <std::size_t I = 0>
void emplaceTag(Value::Storage& storage, std::size_t tag) {
  if constexpr (I < valueTagCount) {
    if (tag == I) {
      storage.emplace<I>();
      return;
    }
    emplaceTag<I + 1>(storage, tag);
  }
}

}  // namespace

// An entry takes at least two bytes, an empty key's length and a null's tag. The table is not
// cleared, so a key it already held counts as a duplicate too.
bool ByteReader::table(Hashtable& t, std::size_t maxEntries, int depth) {
  std::size_t n = 0;
  if (!count(n, maxEntries, 2)) return false;
  for (std::size_t i = 0; i < n; ++i) {
    std::string key;
    Value item;
    if (!string(key, maxValueString) || !value(item, depth + 1)) return false;
    if (t.contains(key)) return fail("duplicate key");
    t.set(std::move(key), std::move(item));
  }
  return true;
}

bool ByteReader::value(Value& v, int depth) {
  // Depth grows by one per enclosing table or Value array: 0 to 8 pass, and a value at depth 9
  // fails before its tag is read.
  if (depth > maxValueDepth) return fail("nested too deep");
  std::uint8_t tag = 0;
  if (!u8(tag)) return false;
  if (tag >= valueTagCount) return fail("unknown value type");
  emplaceTag(v.storage(), tag);
  return std::visit(
      [&](auto& held) -> bool {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else if constexpr (std::is_same_v<T, Hashtable>) {
          return table(held, maxValueTableEntries, depth);
        } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
          std::size_t n = 0;
          if (!count(n, maxValueElements, 1)) return false;
          held.reserve(n);
          for (std::size_t i = 0; i < n; ++i) {
            bool b = false;
            if (!boolean(b)) return false;
            held.push_back(b);
          }
          return true;
        } else if constexpr (requires { held.begin(); } && !std::is_same_v<T, std::string>) {
          return list(held, depth);
        } else {
          return element(held, depth);
        }
      },
      v.storage());
}

}  // namespace zorn::net
