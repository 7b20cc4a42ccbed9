#pragma once

// What each reader acknowledged of the stream batches sent to it: per view,
// the newest update it is known to hold, which the relay may send the next
// update against as a delta.

#include "platform/net/transport.h"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorn::net {

class StreamAcks {
 public:
  // One update in a batch: its view and serial (StreamHistory).
  using Sent = std::pair<std::int32_t, std::uint32_t>;
  // Batches remembered per reader: an acknowledgement of an older one is ignored.
  static constexpr std::size_t depth = 64;

  void sent(PeerId peer, std::uint16_t seq, std::vector<Sent>& updates);
  // seq, and bit i of earlier for seq - 1 - i.
  void acknowledge(PeerId peer, std::uint16_t seq, std::uint32_t earlier);
  // The newest serial of the view the reader acknowledged, if any.
  std::optional<std::uint32_t> acked(PeerId peer, std::int32_t viewId) const;
  // The reader left its room: nothing it holds stands for the next one.
  void restart(PeerId peer);
  void forget(PeerId peer) { readers_.erase(peer); }

 private:
  struct Batch {
    std::uint16_t seq = 0;
    bool open = false;  // sent, not acknowledged yet
    std::vector<Sent> updates;
  };
  struct Reader {
    std::array<Batch, depth> batches;
    std::unordered_map<std::int32_t, std::uint32_t> acked;
  };
  void take(Reader& reader, std::uint16_t seq);

  std::unordered_map<PeerId, Reader> readers_;
};

}  // namespace zorn::net
