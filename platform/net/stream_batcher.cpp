/*
 * Gathers encoded updates per reader and sends each gathering as one numbered batch. add appends
 * an update, first sending what waits if the two would not fit together, and flush sends whatever
 * is left. Both go through send, which writes the header, copies the body, files the batch with
 * acks_ and calls the sink.
 */
#include "platform/net/stream_batcher.h"

#include "platform/net/protocol.h"
#include "platform/net/wire.h"

namespace zorn::net {

namespace {

// Tag, number and count of a batch, at most.
constexpr std::size_t kBatchHeaderBytes = 5;

std::uint8_t batchTag() {
  return static_cast<std::uint8_t>(Message(StreamBatch{}).index());
}

}  // namespace

void StreamBatcher::add(PeerId peer, std::span<const std::uint8_t> update, StreamAcks::Sent sent,
                        const Sink& sink) {
  if (update.empty()) return;
  Pending& pending = pending_[peer];
  // The update's own tag is dropped, as the batch's tag covers its contents.
  const std::span<const std::uint8_t> body = update.subspan(1);
  const bool full = pending.count >= static_cast<std::size_t>(maxStreamBatchUpdates) ||
                    kBatchHeaderBytes + pending.body.size() + body.size() > maxBatchBytes;
  // The count test keeps an empty batch from leaving when one update alone is over the limit; that
  // update then travels by itself.
  if (pending.count > 0 && full) send(peer, pending, sink);
  pending.body.insert(pending.body.end(), body.begin(), body.end());
  pending.sent.push_back(sent);
  ++pending.count;
}

void StreamBatcher::restart(PeerId peer) {
  auto it = pending_.find(peer);
  if (it != pending_.end()) {
    it->second.body.clear();
    it->second.sent.clear();
    // seq is not reset, so a late acknowledgement does not name a batch of the new room.
    it->second.count = 0;
  }
  acks_.restart(peer);
}

std::size_t StreamBatcher::pendingBytes(PeerId peer) const {
  auto it = pending_.find(peer);
  return it == pending_.end() ? 0 : it->second.body.size();
}

void StreamBatcher::flush(const Sink& sink) {
  for (auto& [peer, pending] : pending_) {
    if (pending.count > 0) send(peer, pending, sink);
  }
}

void StreamBatcher::send(PeerId peer, Pending& pending, const Sink& sink) {
  out_.clear();
  ByteWriter w(out_);
  w.u8(batchTag());
  w.u16(pending.seq);
  w.varuint(pending.count);
  out_.insert(out_.end(), pending.body.begin(), pending.body.end());
  // StreamAcks::sent swaps the list and clears it, which is why pending.sent is not cleared below.
  acks_.sent(peer, pending.seq++, pending.sent);
  pending.body.clear();
  pending.count = 0;
  // out_ is reused by the next batch, so the sink has to use or copy the bytes before it returns.
  sink(peer, out_);
}

}  // namespace zorn::net
