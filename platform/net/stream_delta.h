#pragma once

// A packed stream update as the bytes that differ from an earlier update of
// the same view: a mask with one bit per byte (set: the byte changed), then
// the changed bytes in order. Positions, aim and states of a player who
// stands, turns or walks straight mostly keep their bytes from one update to
// the next, so a reader that holds the earlier one gets a fraction of them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zorn::net {

// The delta of `next` against `base` appended to out; false (out unchanged)
// when the two differ in length or the delta would be no smaller.
bool writeStreamDelta(std::span<const std::uint8_t> base, std::span<const std::uint8_t> next,
                      std::vector<std::uint8_t>& out);

// `base` with the delta applied; none when the delta is not one of `base`
// (its mask too short, or more or fewer changed bytes than the mask names).
std::optional<std::vector<std::uint8_t>> applyStreamDelta(std::span<const std::uint8_t> base,
                                                          std::span<const std::uint8_t> delta);

// The packed bytes a relayed stream's encoded values hold (one byte-array
// value), as the relay reads them without decoding; empty when they are not
// one byte array.
std::span<const std::uint8_t> packedStreamBytes(std::span<const std::uint8_t> encodedValues);

// Encoded values holding one byte array, as packedStreamBytes reads them.
void writePackedStreamValues(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& out);

}  // namespace zorn::net
