/*
 * Shortens a packed update to what changed since an earlier one, and restores it. writeStreamDelta
 * and applyStreamDelta must agree on the form: the mask first, filled from the lowest bit of each
 * byte, then the changed bytes in order. packedStreamBytes and writePackedStreamValues form the
 * other pair, taking off and putting on the count, tag and length around one byte array.
 */
#include "platform/net/stream_delta.h"

#include "platform/net/value.h"
#include "platform/net/wire.h"

namespace zorn::net {

namespace {

std::size_t maskBytes(std::size_t length) {
  return (length + 7) / 8;
}

// Asked of Value itself, so the reader and writer below follow whatever tag it uses.
std::uint8_t byteArrayTag() {
  return static_cast<std::uint8_t>(Value(std::vector<std::uint8_t>{}).tag());
}

}  // namespace

bool writeStreamDelta(std::span<const std::uint8_t> base, std::span<const std::uint8_t> next,
                      std::vector<std::uint8_t>& out) {
  if (base.size() != next.size() || next.empty()) return false;
  std::size_t changed = 0;
  for (std::size_t i = 0; i < next.size(); ++i) changed += base[i] != next[i] ? 1 : 0;
  // Decided before out is touched. From {10, 20, 30} to {10, 25, 30} the mask takes 1 byte and the
  // change 1, so 2 beats 3 and the delta is 0x02, 25.
  if (maskBytes(next.size()) + changed >= next.size()) return false;
  const std::size_t start = out.size();
  out.resize(start + maskBytes(next.size()), 0);
  for (std::size_t i = 0; i < next.size(); ++i) {
    if (base[i] == next[i]) continue;
    out[start + i / 8] = static_cast<std::uint8_t>(out[start + i / 8] | (1u << (i % 8)));
    out.push_back(next[i]);
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> applyStreamDelta(std::span<const std::uint8_t> base,
                                                          std::span<const std::uint8_t> delta) {
  const std::size_t mask = maskBytes(base.size());
  if (delta.size() < mask) return std::nullopt;
  std::vector<std::uint8_t> next(base.begin(), base.end());
  std::size_t at = mask;
  for (std::size_t i = 0; i < next.size(); ++i) {
    if ((delta[i / 8] & (1u << (i % 8))) == 0) continue;
    // The mask names more changed bytes than the delta carries.
    if (at == delta.size()) return std::nullopt;
    next[i] = delta[at++];
  }
  // Bits past the end of the update, or bytes left over: not a delta of this base.
  const unsigned spare = static_cast<unsigned>(mask * 8 - base.size());
  // A base of 10 bytes has 2 mask bytes with 6 spare bits, so the last mask byte shifted right by
  // 2 must be zero.
  if (spare > 0 && (delta[mask - 1] >> (8 - spare)) != 0) return std::nullopt;
  if (at != delta.size()) return std::nullopt;
  return next;
}

std::span<const std::uint8_t> packedStreamBytes(std::span<const std::uint8_t> encodedValues) {
  ByteReader r(encodedValues);
  std::uint64_t count = 0;
  std::uint8_t tag = 0;
  std::uint64_t length = 0;
  // The length has to equal what remains, so neither a cut array nor trailing bytes pass.
  if (!r.varuint(count) || count != 1 || !r.u8(tag) || tag != byteArrayTag() ||
      !r.varuint(length) || length != r.remaining()) {
    return {};
  }
  // A view into encodedValues, good only as long as those bytes. An empty array gives the same
  // result as a mismatch.
  return encodedValues.subspan(encodedValues.size() - r.remaining());
}

void writePackedStreamValues(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& out) {
  ByteWriter w(out);
  w.varuint(1);
  w.u8(byteArrayTag());
  w.varuint(packed.size());
  out.insert(out.end(), packed.begin(), packed.end());
}

}  // namespace zorn::net
