#pragma once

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
  }
  template <typename Predicate>
  void eraseIf(Predicate&& predicate) {
    std::erase_if(entries_, [&](const Entry& entry) {
      if (!predicate(entry)) return false;
      bytes_ -= entry.bytes.size();
      auto it = bytesBySender_.find(entry.sender);
      it->second -= entry.bytes.size();
      if (it->second == 0) bytesBySender_.erase(it);
      return true;
    });
  }

  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
  std::size_t bytes_ = 0;
  std::map<std::int32_t, std::size_t> bytesBySender_;
};

}  // namespace zorn::net
