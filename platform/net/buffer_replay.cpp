/*
 * Keeps a serial per joiner as its place in the room's buffer and moves it forward as entries are
 * sent or passed over.
 */
#include "platform/net/buffer_replay.h"

#include <vector>

namespace zorn::net {

void BufferReplay::start(std::int32_t actor, const BufferedCalls& buffer) {
  const std::uint64_t from = buffer.size() > 0 ? buffer.serialAt(0) : buffer.nextSerial();
  joiners_[actor] = Joiner{from, buffer.nextSerial()};
}

void BufferReplay::stop(std::int32_t actor) {
  joiners_.erase(actor);
}

void BufferReplay::pump(const BufferedCalls& buffer, std::size_t bytesPerJoiner, const Send& send) {
  std::vector<std::int32_t> done;
  for (auto& [actor, joiner] : joiners_) {
    std::size_t sent = 0;
    std::size_t index = buffer.indexFrom(joiner.next);
    for (; index < buffer.size(); ++index) {
      const BufferedCalls::Entry& entry = buffer.at(index);
      const bool own = entry.sender == actor && buffer.serialAt(index) >= joiner.joined;
      if (!own) {
        // With a budget of 1000, entries of 600, 300 and 200 bytes send two, as 1100 would exceed
        // it; a first entry of 1500 still goes.
        if (sent > 0 && sent + entry.bytes.size() > bytesPerJoiner) break;
        if (!send(actor, entry.bytes)) break;
        sent += entry.bytes.size();
      }
      // Not reached when send refuses, so that entry is tried again next time.
      joiner.next = buffer.serialAt(index) + 1;
    }
    if (index >= buffer.size()) done.push_back(actor);
  }
  for (std::int32_t actor : done) joiners_.erase(actor);
}

}  // namespace zorn::net
