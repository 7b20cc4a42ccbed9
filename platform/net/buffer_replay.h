#pragma once

// A room's buffered calls and instantiations, streamed to each joiner a
// slice at a time within its send budget instead of copied into its queue at
// once. A joiner's place is the serial of the next entry it needs: entries
// buffered meanwhile follow in order, entries erased meanwhile (their view
// or owner gone) are skipped, and none is sent twice. While a joiner's
// replay runs, newly buffered traffic reaches it through the replay, not
// live (the relay skips it), so it always arrives after what it refers to.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>

#include "platform/net/buffered_calls.h"

namespace zorn::net {

class BufferReplay {
 public:
  // `actor` joined: it needs every entry buffered so far and after.
  void start(std::int32_t actor, const BufferedCalls& buffer);
  void stop(std::int32_t actor);
  bool active(std::int32_t actor) const { return joiners_.contains(actor); }
  bool empty() const { return joiners_.empty(); }

  // Sends each joiner its next entries, at most `bytesPerJoiner` of them
  // (at least one entry), while `send` takes them (false: that joiner's
  // queue is full, try again next time). A joiner's own calls buffered
  // after it joined are not sent back to it (it has them). A joiner that has
  // everything is done: later entries reach it live.
  using Send = std::function<bool(std::int32_t actor, std::span<const std::uint8_t> bytes)>;
  void pump(const BufferedCalls& buffer, std::size_t bytesPerJoiner, const Send& send);

 private:
  struct Joiner {
    std::uint64_t next = 0;    // serial of the next entry to send
    std::uint64_t joined = 0;  // serials from here on are newer than the join
  };
  std::map<std::int32_t, Joiner> joiners_;
};

}  // namespace zorn::net
