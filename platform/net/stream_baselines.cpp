/*
 * Turns the deltas of a batch back into whole updates and builds the acknowledgement of what
 * arrived. accept notes the batch number, then resolve rebuilds each update from those keep stored
 * in views_. takeAck reports the newest number with a 32-bit record of the ones before it, and
 * nothing until another batch comes. clear has to run between rooms, since old serials and batch
 * numbers could match new ones.
 */
#include "platform/net/stream_baselines.h"

#include "platform/engine/log.h"
#include "platform/net/stream_delta.h"
#include "platform/net/stream_layout.h"

#include <algorithm>
#include <utility>

namespace zorn::net {

static_assert(256 % (maxStreamDeltaBase + 1) == 0, "serials wrap onto the same slots");

void StreamBaselines::accept(StreamBatch& batch) {
  noteBatch(batch.seq);
  std::erase_if(batch.updates, [this](StreamData& update) { return !resolve(update); });
}

bool StreamBaselines::resolve(StreamData& update) {
  const std::vector<std::uint8_t>* packed = packedStream(update.values);
  if (update.base == 0) {
    if (packed) keep(update.viewId, update.serial, *packed);
    return true;
  }
  // Serials are one byte and wrap: serial 3 with base 5 names 254.
  const auto baseSerial = static_cast<std::uint8_t>(update.serial - update.base);
  auto it = views_.find(update.viewId);
  const Kept* base = it == views_.end() ? nullptr : &it->second[baseSerial % depth];
  std::optional<std::vector<std::uint8_t>> whole;
  if (packed && base && base->valid && base->serial == baseSerial)
    whole = applyStreamDelta(base->packed, *packed);
  if (!whole) {
    // Logged for the first drop only; clear leaves the count alone, so a new room does not log
    // again.
    if (unresolved_++ == 0)
      engine::Log::warning("Stream delta for view {} has no baseline here; update dropped",
                           update.viewId);
    return false;
  }
  // Stored whole, so that a later delta can build on this one in turn.
  keep(update.viewId, update.serial, *whole);
  update.values.assign(1, Value(std::move(*whole)));
  update.base = 0;
  return true;
}

void StreamBaselines::keep(std::int32_t viewId, std::uint8_t serial,
                           const std::vector<std::uint8_t>& packed) {
  Kept& kept = views_[viewId][serial % depth];
  kept.serial = serial;
  kept.valid = true;
  kept.packed = packed;
}

void StreamBaselines::noteBatch(std::uint16_t seq) {
  // Set for a duplicate too, so a batch that comes twice is acknowledged again.
  news_ = true;
  if (!haveSeq_) {
    haveSeq_ = true;
    latest_ = seq;
    earlier_ = 0;
    return;
  }
  // The signed 16-bit difference orders numbers across the wrap: 2 after 65534 is 4 ahead.
  const auto ahead = static_cast<std::int16_t>(static_cast<std::uint16_t>(seq - latest_));
  if (ahead > 0) {
    // The former latest becomes bit ahead - 1; bits past 31 fall off.
    earlier_ = ahead > 32 ? 0u
                          : static_cast<std::uint32_t>(
                                (static_cast<std::uint64_t>(earlier_) << 1 | 1u) << (ahead - 1));
    latest_ = seq;
  } else if (ahead < 0 && ahead >= -32) {
    // A late batch fills its own bit: with 12 the latest, 11 sets bit 0.
    earlier_ |= 1u << (-ahead - 1);
  }
}

std::optional<StreamAck> StreamBaselines::takeAck() {
  if (!std::exchange(news_, false)) return std::nullopt;
  return StreamAck{latest_, static_cast<std::int32_t>(earlier_)};
}

void StreamBaselines::clear() {
  views_.clear();
  haveSeq_ = false;
  news_ = false;
}

}  // namespace zorn::net
