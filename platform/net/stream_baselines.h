#pragma once

// A reader's side of stream deltas: the recent packed updates of every view
// it received (whether or not it knows the view yet, since the relay counts
// on each one it acknowledged), deltas turned back into whole updates against
// them, and the acknowledgement of the batches received.

#include "platform/net/protocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zorn::net {

class StreamBaselines {
 public:
  // Deltas become whole updates; one whose baseline is not kept is dropped
  // from the batch (counted). Every whole update is kept.
  void accept(StreamBatch& batch);
  // The acknowledgement of what came since the last one, if anything did.
  std::optional<StreamAck> takeAck();
  // A new connection or room: nothing kept stands for it.
  void clear();
  std::size_t unresolved() const { return unresolved_; }

 private:
  // As deep as the relay looks back, so a baseline it names is still here.
  static constexpr std::size_t depth = maxStreamDeltaBase + 1;
  struct Kept {
    std::uint8_t serial = 0;
    bool valid = false;
    std::vector<std::uint8_t> packed;
  };
  bool resolve(StreamData& update);
  void keep(std::int32_t viewId, std::uint8_t serial, const std::vector<std::uint8_t>& packed);
  void noteBatch(std::uint16_t seq);

  std::unordered_map<std::int32_t, std::array<Kept, depth>> views_;
  bool haveSeq_ = false;
  bool news_ = false;
  std::uint16_t latest_ = 0;
  std::uint32_t earlier_ = 0;
  std::size_t unresolved_ = 0;
};

}  // namespace zorn::net
