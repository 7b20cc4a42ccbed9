/*
 * Matches acknowledgements to the batches a reader was sent and keeps, per view, the newest serial
 * known to have arrived. sent files a batch under its number, acknowledge hands each number it
 * names to take, and take moves that batch's serials into acked. A batch counts once, while it is
 * open.
 */
#include "platform/net/stream_acks.h"

namespace zorn::net {

void StreamAcks::sent(PeerId peer, std::uint16_t seq, std::vector<Sent>& updates) {
  Batch& batch = readers_[peer].batches[seq % depth];
  batch.seq = seq;
  batch.open = true;
  // The swap gives the caller the slot's old storage to fill again.
  batch.updates.swap(updates);
  updates.clear();
}

void StreamAcks::acknowledge(PeerId peer, std::uint16_t seq, std::uint32_t earlier) {
  auto it = readers_.find(peer);
  if (it == readers_.end()) return;
  take(it->second, seq);
  for (std::uint16_t i = 0; i < 32; ++i) {
    if ((earlier & (1u << i)) != 0) take(it->second, static_cast<std::uint16_t>(seq - 1 - i));
  }
}

void StreamAcks::take(Reader& reader, std::uint16_t seq) {
  Batch& batch = reader.batches[seq % depth];
  if (!batch.open || batch.seq != seq) return;
  batch.open = false;
  for (const auto& [viewId, serial] : batch.updates) {
    auto [at, added] = reader.acked.try_emplace(viewId, serial);
    // Newer is judged across the wrap: with 5 held, a late 3 gives 0xFFFFFFFE and is ignored.
    if (!added && serial - at->second < 0x80000000u) at->second = serial;
  }
}

std::optional<std::uint32_t> StreamAcks::acked(PeerId peer, std::int32_t viewId) const {
  auto it = readers_.find(peer);
  if (it == readers_.end()) return std::nullopt;
  auto at = it->second.acked.find(viewId);
  if (at == it->second.acked.end()) return std::nullopt;
  return at->second;
}

void StreamAcks::restart(PeerId peer) {
  auto it = readers_.find(peer);
  if (it == readers_.end()) return;
  // Closed so that a late acknowledgement from the former room adds nothing.
  for (Batch& batch : it->second.batches) batch.open = false;
  it->second.acked.clear();
}

}  // namespace zorn::net
