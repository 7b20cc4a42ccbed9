/*
 * Checks a call, stream update or event in its wire form and writes the server's outgoing message
 * around the same bytes. scan() picks the message by its tag and runs a Cursor over the fields in
 * wire order; the Cursor descends through nested values without building them. The results are
 * views into the scanned buffer, so that buffer must stay alive and unchanged until the write
 * functions have copied from it. Those functions write new header fields and append the values
 * untouched.
 */
#include "platform/net/relay_scan.h"

#include "platform/net/method_ids.h"
#include "platform/net/wire.h"

#include <algorithm>
#include <cstring>

namespace zorn::net {
namespace {

// The wire tag of a message is its index in the Message variant, found at compile time by trying I
// = 0, 1, 2 and so on; a type the variant lacks does not compile.
template <typename T, std::size_t I = 0>
consteval std::uint8_t tagOf() {
  if constexpr (std::is_same_v<std::variant_alternative_t<I, Message>, T>) {
    return static_cast<std::uint8_t>(I);
  } else {
    return tagOf<T, I + 1>();
  }
}

// The value tags the scan knows by size; a new alternative must be taught here.
static_assert(valueTagCount == 24, "teach the relay scan the new value type");
template <std::size_t I>
using ValueAt = std::variant_alternative_t<I, Value::Storage>;
// The switch in value() uses these indexes as bare numbers, so reordering them must stop the build
// here.
static_assert(std::is_same_v<ValueAt<7>, std::string> && std::is_same_v<ValueAt<12>, Hashtable> &&
              std::is_same_v<ValueAt<13>, std::vector<bool>> &&
              std::is_same_v<ValueAt<19>, std::vector<std::string>> &&
              std::is_same_v<ValueAt<23>, std::vector<Value>>);

// Keeps offset at or below data.size(), so remaining() cannot wrap. After a failed read the offset
// may sit mid-field, so the whole scan has to be given up.
struct Cursor {
  std::span<const std::uint8_t> data;
  std::size_t offset = 0;
  std::vector<std::string_view>& keys;

  std::size_t remaining() const { return data.size() - offset; }

  bool skip(std::size_t n) {
    if (remaining() < n) return false;
    offset += n;
    return true;
  }
  bool u8(std::uint8_t& v) {
    if (remaining() < 1) return false;
    v = data[offset++];
    return true;
  }
  bool i32(std::int32_t& v) {
    if (remaining() < 4) return false;
    std::memcpy(&v, data.data() + offset, 4);
    offset += 4;
    return true;
  }
  bool u8In(std::uint8_t& v, std::uint8_t max) { return u8(v) && v <= max; }
  bool i32In(std::int32_t& v, std::int64_t min, std::int64_t max) {
    return i32(v) && v >= min && v <= max;
  }
  // Shortest form only, and no count the limits below could reach in more
  // than five bytes.
  bool varuint(std::uint64_t& v) {
    v = 0;
    for (int i = 0; i < 5; ++i) {
      std::uint8_t byte = 0;
      if (!u8(byte)) return false;
      v |= static_cast<std::uint64_t>(byte & 0x7f) << (7 * i);
      // Bytes AC 02 give 44 + 2 * 128 = 300. A last byte of zero after the first adds nothing, so
      // 80 00 is refused as a longer spelling of 0.
      if (!(byte & 0x80)) return i == 0 || byte != 0;
    }
    return false;
  }
  bool count(std::size_t& n, std::size_t max, std::size_t minElementBytes) {
    std::uint64_t raw = 0;
    // Dividing the bytes left bounds n by what could really follow, so a tiny message cannot ask
    // for a long loop. minElementBytes must not be 0.
    if (!varuint(raw) || raw > max || raw > remaining() / minElementBytes) return false;
    n = static_cast<std::size_t>(raw);
    return true;
  }
  bool string(std::string_view& text, std::size_t minLength, std::size_t maxLength) {
    std::uint64_t length = 0;
    if (!varuint(length) || length < minLength || length > maxLength || length > remaining())
      return false;
    text = {reinterpret_cast<const char*>(data.data() + offset), static_cast<std::size_t>(length)};
    offset += length;
    return true;
  }
  bool string(std::size_t maxLength) {
    std::string_view ignored;
    return string(ignored, 0, maxLength);
  }

  bool table(int depth) {
    std::size_t n = 0;
    // Two bytes is the smallest entry: an empty key's length and a bare tag.
    if (!count(n, ByteReader::maxValueTableEntries, 2)) return false;
    const std::size_t first = keys.size();
    bool ok = true;
    for (std::size_t i = 0; ok && i < n; ++i) {
      std::string_view key;
      // Keys pushed by a table inside this value are gone again when it returns, so the search
      // from first covers this table's keys alone. The key is pushed after the search, or it would
      // find itself.
      ok = string(key, 0, ByteReader::maxValueString) && value(depth + 1) &&
           std::find(keys.begin() + static_cast<std::ptrdiff_t>(first), keys.end(), key) ==
               keys.end();
      keys.push_back(key);
    }
    keys.resize(first);
    return ok;
  }

  bool value(int depth) {
    if (depth > ByteReader::maxValueDepth) return false;
    std::uint8_t tag = 0;
    if (!u8(tag) || tag >= valueTagCount) return false;
    std::size_t n = 0;
    switch (tag) {
      case 0:
        return true;
      case 1: {
        std::uint8_t b = 0;
        return u8In(b, 1);
      }
      case 7:
        return string(ByteReader::maxValueString);
      case 12:
        return table(depth);
      case 13:
        if (!count(n, ByteReader::maxValueElements, 1)) return false;
        for (std::size_t i = 0; i < n; ++i) {
          std::uint8_t b = 0;
          if (!u8In(b, 1)) return false;
        }
        return true;
      case 19:
        if (!count(n, ByteReader::maxValueElements, 1)) return false;
        for (std::size_t i = 0; i < n; ++i) {
          if (!string(ByteReader::maxValueString)) return false;
        }
        return true;
      case 23:
        if (!count(n, ByteReader::maxValueElements, 1)) return false;
        for (std::size_t i = 0; i < n; ++i) {
          if (!value(depth + 1)) return false;
        }
        return true;
      default:
        if (tag < 12) return skip(fixedValueBytes(tag));
        // A list of fixed-size elements. The first check allows one byte apiece; the second uses
        // the real size, so the product stays within the data: ten 12-byte elements need 120 bytes
        // left after the count.
        return count(n, ByteReader::maxValueElements, 1) &&
               n <= remaining() / fixedValueBytes(tag) && skip(n * fixedValueBytes(tag));
    }
  }

  // A counted list of values, returned as it travels.
  bool values(std::span<const std::uint8_t>& out) {
    const std::size_t start = offset;
    std::size_t n = 0;
    if (!count(n, maxArguments, 1)) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!value(0)) return false;
    }
    out = data.subspan(start, offset - start);
    return true;
  }
};

}  // namespace

bool RelayScanner::scan(std::span<const std::uint8_t> data, Scanned& out) {
  out.kind = Scanned::Kind::None;
  keys_.clear();
  Cursor c{data, 0, keys_};
  std::uint8_t tag = 0;
  if (!c.u8(tag)) return false;
  bool ok = false;
  if (tag == tagOf<CallMethod>()) {
    ScannedCall& call = out.call;
    std::uint8_t target = 0;
    std::uint64_t methodId = 0;
    // The chain stops at the first bad field, and later fields of out keep what they held. The
    // assignments below still run, but kind goes back to None at the end.
    ok = c.i32In(call.viewId, 1, maxViewId) && c.varuint(methodId) && methodId <= maxMethodIds &&
         c.string(call.method, 0, maxNameLength) && c.u8In(target, 7) &&
         c.i32In(call.targetActor, 0, maxActorNumber) && c.values(call.args);
    call.target = static_cast<RpcTarget>(target);
    call.methodId = static_cast<std::int32_t>(methodId);
    out.kind = Scanned::Kind::Call;
  } else if (tag == tagOf<StreamUpdate>()) {
    ScannedStream& stream = out.stream;
    ok = c.i32In(stream.viewId, 1, maxViewId) && c.values(stream.values);
    out.kind = Scanned::Kind::Stream;
  } else if (tag == tagOf<RaiseEvent>()) {
    ScannedEvent& event = out.event;
    std::uint8_t receivers = 0;
    ok = c.u8In(event.code, 199) && c.u8In(receivers, 2) && c.count(event.targetCount, 255, 1) &&
         event.targetCount <= c.remaining() / 4;
    if (ok) {
      event.receivers = static_cast<EventReceivers>(receivers);
      // A target actor takes four bytes: with two of them, the content starts 8 bytes on.
      event.targetActors = data.subspan(c.offset, event.targetCount * 4);
      const std::size_t start = c.offset + event.targetCount * 4;
      ok = c.skip(event.targetCount * 4) && c.value(0);
      event.content = ok ? data.subspan(start, c.offset - start) : std::span<const std::uint8_t>();
    }
    out.kind = Scanned::Kind::Event;
  }
  // Leftover bytes refuse the message, and so does any other tag, which leaves ok false.
  if (!ok || c.offset != data.size()) {
    out.kind = Scanned::Kind::None;
    return false;
  }
  return true;
}

void writeMethodCalled(std::vector<std::uint8_t>& out, std::int32_t sender, std::int32_t serverTime,
                       const ScannedCall& call, std::int32_t methodId, std::string_view method) {
  ByteWriter w(out);
  w.u8(tagOf<MethodCalled>());
  w.varuint(static_cast<std::uint32_t>(sender));
  w.i32(serverTime);
  w.varuint(static_cast<std::uint32_t>(call.viewId));
  w.varuint(static_cast<std::uint32_t>(methodId));
  w.string(method);
  // Goes in after the writer's last byte; args must not point into out itself.
  out.insert(out.end(), call.args.begin(), call.args.end());
}

void writeStreamData(std::vector<std::uint8_t>& out, std::int32_t serverTime,
                     const ScannedStream& stream, std::uint32_t serial, std::uint8_t base) {
  ByteWriter w(out);
  w.u8(tagOf<StreamData>());
  w.varuint(static_cast<std::uint32_t>(stream.viewId));
  w.u16(streamTimeBits(serverTime));
  // Just the low eight bits travel, so serial 260 is sent as 4.
  w.u8(static_cast<std::uint8_t>(serial));
  w.u8(base);
  out.insert(out.end(), stream.values.begin(), stream.values.end());
}

// The receiver group and target list are not copied; content already carries its own tag.
void writeEventRaised(std::vector<std::uint8_t>& out, std::int32_t sender,
                      const ScannedEvent& event) {
  ByteWriter w(out);
  w.u8(tagOf<EventRaised>());
  w.varuint(static_cast<std::uint32_t>(sender));
  w.u8(event.code);
  out.insert(out.end(), event.content.begin(), event.content.end());
}

}  // namespace zorn::net
