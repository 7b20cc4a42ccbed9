/*
 * Reads a counted list of wire values straight from the bytes it arrived in, and writes such a
 * list. The constructor takes off the count; after that decode() builds the whole list, or a
 * Reader steps through it value by value, with a short path for common types and ByteReader for
 * the rest. The values are not copied out of the span, so the bytes must outlive the object.
 */
#include "platform/net/relayed_values.h"

#include "platform/net/protocol.h"

namespace zorn::net {

RelayedValues::RelayedValues(std::span<const std::uint8_t> bytes) {
  Reader counter(bytes, 0);
  std::size_t count = 0;
  // Checks just the count; a malformed value shows up later, in decode() or a read.
  if (!counter.readCount(count) || count > maxArguments) return;
  values_ = bytes.subspan(counter.offset_);
  count_ = count;
  valid_ = true;
}

bool RelayedValues::decode(std::vector<Value>& out) const {
  if (!valid_) return false;
  ByteReader reader(values_);
  out.resize(count_);
  // On failure out keeps its new size with the values before the bad one filled in.
  for (Value& value : out)
    if (!reader.value(value)) return false;
  return reader.atEnd();
}

std::vector<std::uint8_t> encodeRelayedValues(std::span<const Value> values) {
  std::vector<std::uint8_t> bytes;
  ByteWriter writer(bytes);
  writer.varuint(values.size());
  for (const Value& value : values) writer.value(value);
  return bytes;
}

// Takes up to ten bytes, and longer spellings of a number than needed, so callers must bound n
// themselves.
bool RelayedValues::Reader::readCount(std::size_t& n) {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    std::uint8_t byte = 0;
    if (!take(&byte, 1)) return false;
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) {
      n = static_cast<std::size_t>(value);
      return true;
    }
  }
  return false;
}

bool RelayedValues::Reader::readBytes(std::span<const std::uint8_t>& out) {
  if (nextTag() != valueTagOf<std::vector<std::uint8_t>>()) return false;
  const std::size_t start = offset_++;
  std::size_t n = 0;
  const bool ok = readCount(n) && n <= ByteReader::maxValueElements && n <= bytes_.size() - offset_;
  if (ok) {
    out = bytes_.subspan(offset_, n);
    offset_ += n;
  }
  return settle(ok, start);
}

bool RelayedValues::Reader::read(Value& out) {
  // The fixed-size types (all a pose holds) without the full decoder.
  switch (nextTag()) {
    case valueTagOf<bool>():
      return readInto<bool>(out);
    case valueTagOf<std::uint8_t>():
      return readInto<std::uint8_t>(out);
    case valueTagOf<std::int32_t>():
      return readInto<std::int32_t>(out);
    case valueTagOf<std::int64_t>():
      return readInto<std::int64_t>(out);
    case valueTagOf<float>():
      return readInto<float>(out);
    case valueTagOf<double>():
      return readInto<double>(out);
    case valueTagOf<std::string>():
      return readInto<std::string>(out);
    case valueTagOf<Vector2>():
      return readInto<Vector2>(out);
    case valueTagOf<Vector3>():
      return readInto<Vector3>(out);
    case valueTagOf<Quaternion>():
      return readInto<Quaternion>(out);
    case valueTagOf<PlayerRef>():
      return readInto<PlayerRef>(out);
    default:
      return readBoxed(out);
  }
}

// A failed decode leaves offset_ and left_ as they were. On success the bytes ByteReader left
// unread give the new offset.
bool RelayedValues::Reader::readBoxed(Value& out) {
  if (left_ == 0) return false;
  ByteReader reader(bytes_.subspan(offset_));
  if (!reader.value(out)) return false;
  offset_ = bytes_.size() - reader.remaining();
  --left_;
  return true;
}

bool RelayedValues::Reader::skip() {
  const std::size_t tag = nextTag();
  if (tag >= valueTagCount) return false;
  const std::size_t start = offset_;
  const std::size_t size = fixedValueBytes(tag);
  ++offset_;
  bool ok = false;
  if (tag == 0) {
    ok = true;
  } else if (size > 0 && tag < valueTagOf<Hashtable>()) {
    ok = bytes_.size() - offset_ >= size;
    offset_ += ok ? size : 0;
  } else if (size > 0 || tag == valueTagOf<std::string>()) {
    // A text's bytes, or a list of fixed-size elements.
    std::size_t n = 0;
    const std::size_t each = size > 0 ? size : 1;
    // Dividing avoids a wrapped n * each for a huge n. A five-byte text moves offset_ by 7: the
    // tag, one count byte and the text.
    ok = readCount(n) && n <= (bytes_.size() - offset_) / each;
    offset_ += ok ? n * each : 0;
  } else {
    // ByteReader reads the tag itself, so step back onto it.
    offset_ = start;
    Value boxed;
    return readBoxed(boxed);
  }
  return settle(ok, start);
}

}  // namespace zorn::net
