#pragma once

// Stream updates wait here for the server's next tick and then leave as one
// StreamBatch per client: one datagram a tick instead of one per update, and
// one ENet command and one IP/UDP header shared by all of them. A batch that
// would outgrow one datagram is sent as it stands and a new one begun. Each
// batch is numbered per reader, and what it held is remembered for the
// reader's acknowledgement (StreamAcks).

#include "platform/net/stream_acks.h"
#include "platform/net/transport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

namespace zorn::net {

class StreamBatcher {
 public:
  // [Units: bytes] the most a batch holds: one datagram under a phone
  // network's MTU, so no update waits on another's fragment.
  static constexpr std::size_t maxBatchBytes = 1200;

  // Receives each finished batch (an encoded StreamBatch) for its peer.
  using Sink = std::function<void(PeerId peer, std::span<const std::uint8_t> batch)>;

  // update: an encoded StreamData, tag first; sent: its view and serial.
  void add(PeerId peer, std::span<const std::uint8_t> update, StreamAcks::Sent sent,
           const Sink& sink);
  // Bytes waiting for the peer (counted against its queue limits).
  std::size_t pendingBytes(PeerId peer) const;
  void flush(const Sink& sink);
  void forget(PeerId peer) {
    pending_.erase(peer);
    acks_.forget(peer);
  }
  // The reader left its room: what waits for it and what it acknowledged go.
  void restart(PeerId peer);

  StreamAcks& acks() { return acks_; }
  const StreamAcks& acks() const { return acks_; }

 private:
  struct Pending {
    std::vector<std::uint8_t> body;  // the updates without their tags
    std::size_t count = 0;
    std::uint16_t seq = 0;  // of the next batch
    std::vector<StreamAcks::Sent> sent;
  };
  void send(PeerId peer, Pending& pending, const Sink& sink);

  std::unordered_map<PeerId, Pending> pending_;
  StreamAcks acks_;
  std::vector<std::uint8_t> out_;
};

}  // namespace zorn::net
