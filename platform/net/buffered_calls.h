#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace zorn::net {

// A room's buffered calls and instantiations, replayed in order to each later
// joiner, with the bytes they hold counted in total and per sender.
class BufferedCalls {
 public:
  struct Entry {
    std::int32_t owner = 0;  // owner of the view it belongs to; 0: the room
    std::int32_t viewId = 0;
    std::int32_t sender = 0;
    std::vector<std::uint8_t> bytes;
  };

  // Whether one more entry of `bytes` from sender stays within the limits.
  bool fits(std::int32_t sender, std::size_t bytes, std::size_t maxCount, std::size_t maxBytes,
            std::size_t maxBytesPerSender) const {
    auto it = bytesBySender_.find(sender);
    const std::size_t fromSender = it == bytesBySender_.end() ? 0 : it->second;
    return entries_.size() < maxCount && bytes_ + bytes <= maxBytes &&
           fromSender + bytes <= maxBytesPerSender;
  }
  void push(Entry entry) {
    bytes_ += entry.bytes.size();
    bytesBySender_[entry.sender] += entry.bytes.size();
    entries_.push_back(std::move(entry));
    serials_.push_back(nextSerial_++);
  }
  template <typename Predicate>
  void eraseIf(Predicate&& predicate) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      Entry& entry = entries_[i];
      if (predicate(static_cast<const Entry&>(entry))) {
        bytes_ -= entry.bytes.size();
        auto it = bytesBySender_.find(entry.sender);
        it->second -= entry.bytes.size();
        if (it->second == 0) bytesBySender_.erase(it);
        continue;
      }
      if (kept != i) {
        entries_[kept] = std::move(entry);
        serials_[kept] = serials_[i];
      }
      ++kept;
    }
    entries_.resize(kept);
    serials_.resize(kept);
  }

  // Each entry's place in the order of buffering, counting up from 0 and
  // never reused: a replay under way keeps its place by it while entries
  // are added and erased.
  std::uint64_t nextSerial() const { return nextSerial_; }
  // The first entry buffered at or after `serial`; size() when none.
  std::size_t indexFrom(std::uint64_t serial) const {
    return static_cast<std::size_t>(std::lower_bound(serials_.begin(), serials_.end(), serial) -
                                    serials_.begin());
  }
  const Entry& at(std::size_t index) const { return entries_[index]; }
  std::uint64_t serialAt(std::size_t index) const { return serials_[index]; }

  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> serials_;  // one per entry, ascending
  std::uint64_t nextSerial_ = 0;
  std::size_t bytes_ = 0;
  std::map<std::int32_t, std::size_t> bytesBySender_;
};

}  // namespace zorn::net
